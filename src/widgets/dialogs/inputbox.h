#pragma once

#include <QDialog>

class Edit;

// The login box: asks for a password on the numeric keypad and writes the
// level it earns into the host's user level (2 advanced, 1 primary). A
// wrong entry sets the level to 0 and waits for another try; cancel leaves
// the level as it is.
class inputbox : public QDialog
{
    Q_OBJECT
public:
    inputbox(int editFlags, QWidget *parent = nullptr);

    Edit *passwordField() const { return pEditPassword; }

    // Asks the modal-box seam first; an answered box changes no level.
    int exec() override;

public slots:
    void accept() override;
    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Edit *pEditPassword = nullptr;
};
