/*
 * Builds the settings dialog from a reworked title row, a tab widget holding the six pages, and
 * the dark or tab style chosen through the camera page's show mode. The pages are kept in `pages`
 * in tab order, so page(i) is the page on tab i. Confirming calls SaveAllPages and then the apply
 * step. Dismissing hands the cameras the active record again. A mouse press the dialog itself
 * receives closes the number keypad and any open time picker.
 */
#include "settings/systemparamdialog.h"

#include "settings/advanceparamwidget.h"
#include "settings/applysystemparam.h"
#include "settings/cameraparamwidget.h"
#include "widgets/controls/edit.h"
#include "base/globals.h"
#include "settings/inputoutputparamwidget.h"
#include "settings/maintenanceactions.h"
#include "settings/networkparamwidget.h"
#include "widgets/keypads/numberkeypad.h"
#include "settings/recordwidget.h"
#include "widgets/dates/rollingtime.h"
#include "settings/settingshost.h"
#include "widgets/sharedstyles.h"
#include "params/systemparam.h"
#include "settings/systemparamwidget.h"
#include "widgets/widgethost.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

constexpr int kVersionHeightPx = 60;
constexpr int kTabsMarginPx = 8;
// With kWidthPx at 1800, the tab widget is at least 1780 px wide.
constexpr int kTabsWidthAllowancePx = 20;
// The shared sheet's tabs are wider than six fit; without scroll buttons
// the sixth would be out of reach.
constexpr int kTabWidthPx = 260;

// Selected and unselected tabs get the same width, so selecting a tab does not widen it and push
// the others along.
QString sixTabsSheet()
{
    return QStringLiteral("QTabBar::tab:selected{width:%1px;}QTabBar::tab:!selected{width:%1px;}").arg(kTabWidthPx);
}

}  // namespace

SystemParamDialog::SystemParamDialog(QWidget *parent)
    : CComp_DialogFrame(tr("参数设置"), parent)
{
    setFixedSize(kWidthPx, kHeightPx);

    // Title row: title, stretch, version, stretch, confirm button.
    versionLabel = new QLabel(programVersion(), pWgtTitleBar);
    versionLabel->setObjectName(QStringLiteral("labVersion"));
    versionLabel->setFixedHeight(kVersionHeightPx);
    // The confirm button is taken out and added again so that it comes after the version label and
    // the new stretch.
    pTitleLayout->removeWidget(pBtnOk);
    pTitleLayout->addWidget(versionLabel);
    pTitleLayout->addStretch();
    pTitleLayout->addWidget(pBtnOk);

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabWidget"));
    tabs->setMinimumWidth(kWidthPx - kTabsWidthAllowancePx);
    auto *content = new QHBoxLayout(pWgtContent);
    content->setContentsMargins(kTabsMarginPx, 0, kTabsMarginPx, 0);
    content->addWidget(tabs);

    // The existing window type is kept and only the frame hints are added.
    setWindowFlags(windowType() | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    connect(tabs, &QTabWidget::currentChanged, this, &SystemParamDialog::currentTabChanged);

    // The dialog is centred using the main window's size, and only when a host with a main window
    // exists; otherwise it stays where Qt places it.
    if (SettingsHost *host = settingsHost()) {
        if (const QWidget *main = host->mainWindow())
            move(main->width() / 2 - width() / 2, main->height() / 2 - height() / 2);
    }

    initTabs();
    applyDarkStyle(this);
    applyDarkStyle(tabs, sixTabsSheet());
    // cameraPage is created in initTabs, so this connection must come after that call; before it
    // the pointer is still null.
    connect(cameraPage, &CameraParamWidget::showModeChange, this, &SystemParamDialog::showModeChange);
    setObjectName(QStringLiteral("systemParamDialog"));
}

SystemParamDialog::~SystemParamDialog()
{
    qInfo("Close System Param Setting Widget");
}

void SystemParamDialog::initTabs()
{
    auto *system = new SystemParamWidget(this);
    system->setObjectName(QStringLiteral("systemWgt"));
    cameraPage = new CameraParamWidget(this);
    // The order of this list sets both the tab order and the indices of `pages`, which page(index)
    // relies on.
    const QList<QPair<TabParamWidget *, QString>> tabList = {
        {system, tr("系统参数")},
        {cameraPage, tr("相机参数")},
        {new InputOutputParamWidget(this), tr("输入输出")},
        {new NetworkParamWidget(this), tr("网络设置")},
        {new AdvanceParamWidget(this), tr("高级参数")},
        {new RecordWidget(this), tr("操作记录")},
    };
    for (const auto &tab : tabList) {
        tabs->addTab(tab.first, tab.second);
        pages << tab.first;
    }
    // Scroll buttons stay off because the six fixed-width tabs fit in the bar.
    tabs->tabBar()->setUsesScrollButtons(false);
    tabs->setTabsClosable(false);
    tabs->setMovable(false);

    // Without an edit copy the pages are still built and shown, but none of them loads.
    // SaveAllPages then skips them too, so nothing is written.
    if (!gpSystemParamEdit) {
        qWarning("SystemParamDialog: no parameters are loaded; the pages stay empty");
        return;
    }
    for (TabParamWidget *page : qAsConst(pages))
        page->LoadParam();
}

void SystemParamDialog::SaveAllPages()
{
    // With no edit copy, neither the pages nor the publishing configuration is saved.
    if (!gpSystemParamEdit)
        return;
    for (TabParamWidget *page : qAsConst(pages))
        page->SaveParam();
    // The publishing file is written after every page has saved, so it includes the network page's
    // values.
    if (SettingsHost *host = settingsHost())
        host->savePublishing();
}

void SystemParamDialog::acceptDialog()
{
    // The pages write the edit copy first, so the apply step sees the operator's values.
    SaveAllPages();
    // Whatever the apply step decides, the dialog closes.
    ApplySystemParam(this);
    // The keypad is closed before the dialog goes, so no keypad stays open over the main window.
    closeKeypad();
    QDialog::accept();
}

void SystemParamDialog::reject()
{
    // Nothing is stored, so the cameras go back to the active values.
    SettingsHost *host = settingsHost();
    // The cameras can only be restored when there is a host and both the active record and the
    // edit copy exist; otherwise the dialog just closes.
    if (host && gpSystemParam && gpSystemParamEdit)
        restoreCameraSettings(*gpSystemParam, *gpSystemParamEdit, *host);
    QDialog::reject();
}

void SystemParamDialog::PowerOffSystem()
{
    Maintenance::powerOff(*this);
}

void SystemParamDialog::closeKeypad()
{
    // The global pointer is cleared after closing, so a second call finds no keypad and does
    // nothing.
    if (gpNumKeyPad) {
        qInfo("gpNumKeyPad is close");
        gpNumKeyPad->close();
        gpNumKeyPad = nullptr;
    }
    WidgetHost *host = widgetHost();
    // Only an edit that still holds the focus is released, and only then is the host's current
    // edit cleared.
    if (Edit *edit = host->currentEdit(); edit && edit->hasFocus()) {
        edit->clearFocus();
        host->setCurrentEdit(nullptr);
    }
}

bool SystemParamDialog::event(QEvent *e)
{
    // A press on the dialog itself (not taken by a control) ends typing.
    if (e->type() == QEvent::MouseButtonPress) {
        closeKeypad();
        closeOpenTimePicker();
    }
    // The press is still passed on, so the frame's own handling goes on as usual.
    return CComp_DialogFrame::event(e);
}

void SystemParamDialog::showEvent(QShowEvent *event)
{
    CComp_DialogFrame::showEvent(event);
}

void SystemParamDialog::currentTabChanged(int)
{
}

void SystemParamDialog::showModeChange(int mode)
{
    // Any non-zero mode switches to the tab style.
    if (mode != 0) {
        applyTabStyle(this, tabs);
        // The six-tab widths are appended to the sheet the tab style leaves behind, so the tabs
        // still fit the bar.
        tabs->setStyleSheet(tabs->styleSheet() + sixTabsSheet());
        return;
    }
    // Mode 0 turns off the translucent background before the dark style is set again.
    setAttribute(Qt::WA_TranslucentBackground, false);
    applyDarkStyle(this);
    applyDarkStyle(tabs, sixTabsSheet());
}
