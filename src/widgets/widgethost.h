#pragma once

class Edit;

// The two things the widget kit keeps in the main window: the field that is
// being edited (the keypads type into it) and the level the login box
// grants. The main window implements this and installs itself; until then,
// and in tests, a plain holder keeps the values.
class WidgetHost
{
public:
    virtual ~WidgetHost() = default;

    virtual Edit *currentEdit() const = 0;
    virtual void setCurrentEdit(Edit *edit) = 0;

    // UserLevel: 0 not logged in, 1 primary user, 2 advanced user.
    virtual int userLevel() const = 0;
    virtual void setUserLevel(int level) = 0;
};

// Keeps the values itself; stands in while no main window is installed.
class PlainWidgetHost : public WidgetHost
{
public:
    Edit *currentEdit() const override { return edit; }
    void setCurrentEdit(Edit *value) override { edit = value; }
    int userLevel() const override { return level; }
    void setUserLevel(int value) override { level = value; }

private:
    Edit *edit = nullptr;
    int level = 0;
};

// The installed host, or the built-in plain holder when none is installed.
WidgetHost *widgetHost();

// Installs `host` (not owned); null goes back to the built-in holder.
void setWidgetHost(WidgetHost *host);
