#pragma once

#include "widgets/dialogs/dialogframe.h"

#include <QList>

class CameraParamWidget;
class QLabel;
class QTabWidget;
class TabParamWidget;

// The modal settings dialog: six pages on the edit copy of the settings.
// Built anew for every opening; only its confirm button stores anything:
// every page's SaveParam, the publishing configuration, then the apply
// step. Dismissing it (Escape, close) stores nothing and gives the cameras
// back the active values of whatever the pages pushed to them.
class SystemParamDialog : public CComp_DialogFrame
{
    Q_OBJECT
public:
    static constexpr int kWidthPx = 1800;
    static constexpr int kHeightPx = 950;

    explicit SystemParamDialog(QWidget *parent = nullptr);
    ~SystemParamDialog() override;

    // SaveParam of every page, then the publishing configuration.
    void SaveAllPages();
    void PowerOffSystem();

    QTabWidget *tabWidget() const { return tabs; }
    TabParamWidget *page(int index) const { return pages.value(index); }

public slots:
    void acceptDialog() override;
    void reject() override;

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void currentTabChanged(int index);
    void showModeChange(int mode);

private:
    void initTabs();
    // An open keypad closes and the edited field lets go of the focus.
    void closeKeypad();

    QLabel *versionLabel = nullptr;
    QTabWidget *tabs = nullptr;
    QList<TabParamWidget *> pages;
    CameraParamWidget *cameraPage = nullptr;
};
