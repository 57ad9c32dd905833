/*
 * Builds the fixed-width menu column on the right of the window: a stacked widget whose page 0 is
 * a column of touch buttons under a logo and whose page 1 is the ROI panel. The buttons take their
 * labels from text-table rows, and a single style sheet is put together for all of them, each
 * button with its own icon and a font size shrunk until its label fits the column. Clicks are
 * forwarded to the main window's slots. The start/stop button also re-reads the cycle's published
 * state and switches its label and a dynamic property that selects the red running style.
 * switchPage picks the page from the screen mode.
 */
#include "mainwindow/menubtnwidget.h"

#include "views/drawroiwidget.h"
#include "mainwindow/mojuwizard.h"
#include "control/runstates.h"
#include "widgets/sharedstyles.h"
#include "base/texttable.h"

#include <QFontMetrics>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariant>

namespace {

// Row numbers passed to textRow for the button labels; the start/stop button swaps between the
// first two.
constexpr int kStartRow = 136;              // "开始检测"
constexpr int kStopRow = 127;               // "停止检测"
constexpr int kSystemRow = 215;             // "系统参数"
constexpr int kRetrainRow = 129;            // "重新取样"
constexpr int kRoiRow = 130;                // "区域设置"
constexpr int kStatisticsRow = 541;         // "生产统计"
constexpr int kTemperatureChartRow = 579;   // "温度波形图"
constexpr int kCavityManualRow = 132;       // "模腔手动抓拍"
constexpr int kProductManualRow = 131;      // "成品手动抓拍"

constexpr int kLogoHeightPx = 80;
constexpr int kButtonMinHeightPx = 72;
constexpr int kButtonSpacingPx = 4;
// Positions passed to SlotManualTrig by the two manual-capture buttons.
constexpr int kCavityPosition = 1;
constexpr int kProductPosition = 0;
// Dynamic property set by refreshStartStop; the selector [is_running="true"] in kRunningStyle
// matches it.
constexpr char kRunningProperty[] = "is_running";
// Relative path, so it is resolved from the process's working directory.
constexpr char kLogoFile[] = "./logo/logo.png";

constexpr char kMenuStyle[] = "QWidget{background-color:#353D45;outline:0px;border:none;}";
constexpr char kLogoStyle[] =
    "QPushButton#%1{background-color: #262E34;font-size:22px;text-align: right;color: #FFFFFF;}";
// One look for the normal, not-hovered and pressed states: the icon on top,
// the text at the bottom. (A negative bottom padding would push the text
// out of a 72-pixel button.)
constexpr char kButtonStyle[] =
    "QPushButton#%1,QPushButton#%1:!hover{padding-top:5px;padding-bottom:4px;"
    "background-image:url(%2);background-repeat:no-repeat;background-position:top;background-origin:content;"
    "background-color:#4F5963;font-size:%3px;text-align:bottom;color:white;font-weight:400;}"
    "QPushButton#%1:pressed{padding-top:5px;padding-bottom:4px;"
    "background-image:url(%2);background-repeat:no-repeat;background-position:top;background-origin:content;"
    "background-color:#2687F2;font-size:%3px;text-align:bottom;color:white;font-weight:400;}";
// While detecting the button turns red with a stop sign; its larger text
// stays under the sign as on the other buttons.
constexpr char kRunningStyle[] =
    "QPushButton#pBtnStartStop[is_running=\"true\"]{padding-top:5px;padding-bottom:4px;"
    "background-image:url(:/Stop.png);background-repeat:no-repeat;background-position:top;background-origin:content;"
    "background-color:#F24C3F;font-size:%1px;text-align:bottom;color:white;}";
// Preferred label sizes (normal and running) and the floor that fittingPixelSize never goes below.
constexpr int kTextPx = 16;
constexpr int kRunningTextPx = 20;
constexpr int kSmallestTextPx = 10;
// Pixels of the column width kept free beside the label text.
constexpr int kTextSideRoomPx = 8;

struct MenuButton {
    const char *objectName;
    const char *icon;
    int textRow;
};

// The order matters: the constructor connects the clicks by index, with 0 as start/stop, 1 to 5
// the settings and view slots, 6 the cavity capture and 7 the product capture. Reordering entries
// means changing those connects as well.
constexpr MenuButton kButtons[] = {
    {"pBtnStartStop", ":/StartStop.png", kStartRow},
    {"pBtnSetSystem", ":/SetSystem.png", kSystemRow},
    {"pBtnRetrain", ":/Retrain.png", kRetrainRow},
    {"pBtnSetROI", ":/SetROI.png", kRoiRow},
    {"pBtnStatistics", ":/Statistics.png", kStatisticsRow},
    {"pBtnTemperatureChart", ":/TemperatureChart.png", kTemperatureChartRow},
    {"pBtnCavityManual", ":/CavityManual.png", kCavityManualRow},
    {"pBtnProductManual", ":/ProductManual.png", kProductManualRow},
};

// The largest pixel size up to `preferredPx` at which the text fits on one
// line of a menu button; some translations are long.
int fittingPixelSize(QFont font, const QString &text, int preferredPx)
{
    // With the 165-pixel column the text may be at most 157 pixels wide.
    const int room = MenuBtnWidget::kWidthPx - kTextSideRoomPx;
    // Sizes from preferredPx down to 11 are measured; 10 is returned without measuring. Example:
    // text 170 pixels wide at 16 px and 150 at 14 px gives 14. Text that is still too wide at 11
    // px gets 10 and may overflow.
    for (int px = preferredPx; px > kSmallestTextPx; --px) {
        font.setPixelSize(px);
        if (QFontMetrics(font).horizontalAdvance(text) <= room)
            return px;
    }
    return kSmallestTextPx;
}

}  // namespace

Main_MenuBtnWidget::Main_MenuBtnWidget(MoJuWizard *mainWindow, QWidget *parent)
    : QWidget(parent)
    , main(mainWindow)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 1);
    layout->setSpacing(kButtonSpacingPx);

    auto *logo = new QPushButton(this);
    logo->setObjectName(QStringLiteral("pBtnLogo"));
    logo->setFixedHeight(kLogoHeightPx);
    logo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(logo);

    // The sheet begins with the column and logo rules; each button then appends its own rule.
    QString sheet = QString::fromLatin1(kMenuStyle) + QString::fromLatin1(kLogoStyle).arg(QStringLiteral("pBtnLogo"));
    QList<QPushButton *> buttons;
    for (const MenuButton &entry : kButtons) {
        auto *button = new QPushButton(textRow(entry.textRow), this);
        button->setObjectName(QString::fromLatin1(entry.objectName));
        button->setMinimumHeight(kButtonMinHeightPx);
        layout->addWidget(button);
        buttons << button;
        // The two-argument arg fills %1 with the object name and %2 with the icon, and the
        // following arg fills the remaining %3 with the fitted size.
        sheet += QString::fromLatin1(kButtonStyle)
                     .arg(button->objectName(), QString::fromLatin1(entry.icon))
                     .arg(fittingPixelSize(button->font(), button->text(), kTextPx));
    }
    layout->addStretch();
    // The first entry of kButtons.
    pBtnStartStop = buttons.at(0);
    // The running rule is sized for the stop label, because that is the label shown while it
    // applies.
    sheet += QString::fromLatin1(kRunningStyle)
                 .arg(fittingPixelSize(pBtnStartStop->font(), textRow(kStopRow), kRunningTextPx));

    connect(buttons.at(1), SIGNAL(clicked()), main, SLOT(SlotSystemPara()));
    connect(buttons.at(2), SIGNAL(clicked()), main, SLOT(SlotReTrain()));
    connect(buttons.at(3), SIGNAL(clicked()), main, SLOT(SlotAdjustArea()));
    connect(buttons.at(4), SIGNAL(clicked()), main, SLOT(SlotShowStatisticsWidget()));
    connect(buttons.at(5), SIGNAL(clicked()), main, SLOT(SlotTemperatureChart()));
    // A lambda rather than a direct slot connection, so the button re-reads the state straight
    // after the window has handled the command.
    connect(pBtnStartStop, &QPushButton::clicked, this, [this] {
        main->SlotStartStop();
        refreshStartStop();
    });
    // main is the context object, so these connections go away together with the window.
    connect(buttons.at(6), &QPushButton::clicked, main, [this] { main->SlotManualTrig(kCavityPosition); });
    connect(buttons.at(7), &QPushButton::clicked, main, [this] { main->SlotManualTrig(kProductPosition); });

    // Without this attribute a plain QWidget does not paint the background colour set in the style
    // sheet.
    setAttribute(Qt::WA_StyledBackground);
    setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    applyDarkStyle(this, sheet);
    // shownRunning starts at -1, so this first call always sets the label and property.
    refreshStartStop();
}

void Main_MenuBtnWidget::refreshStartStop()
{
    const bool running = detectionShownRunning(main->cycleHere().runState, main->cycleHere().screenMode);
    // shownRunning is kept as an int so that -1 can mean "not yet shown" next to 0 and 1.
    if (shownRunning == int(running))
        return;
    shownRunning = int(running);
    pBtnStartStop->setText(textRow(running ? kStopRow : kStartRow));
    pBtnStartStop->setProperty(kRunningProperty, running);
    // Qt does not re-evaluate property selectors when a dynamic property changes; unpolish and
    // polish make the running rule apply or stop applying.
    pBtnStartStop->style()->unpolish(pBtnStartStop);
    pBtnStartStop->style()->polish(pBtnStartStop);
    pBtnStartStop->update();
}

void Main_MenuBtnWidget::showEvent(QShowEvent *event)
{
    if (auto *logo = findChild<QPushButton *>(QStringLiteral("pBtnLogo"))) {
        // The logo is sized here because the button's final size is known only once the layout has
        // placed it.
        logo->setIconSize(logo->size());
        // A missing logo file leaves the button empty.
        const QPixmap picture(QString::fromLatin1(kLogoFile));
        // IgnoreAspectRatio stretches the picture to fill the whole button.
        logo->setIcon(picture.isNull() ? QIcon()
                                       : QIcon(picture.scaled(logo->size(), Qt::IgnoreAspectRatio,
                                                              Qt::FastTransformation)));
        logo->update();
    }
    QWidget::showEvent(event);
}

MenuBtnWidget::MenuBtnWidget(MoJuWizard *mainWindow)
    : QWidget(mainWindow)
{
    // fittingPixelSize measures labels against this same width.
    setFixedWidth(kWidthPx);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    pStack = new QStackedWidget(this);
    layout->addWidget(pStack);

    pMainMenu = new Main_MenuBtnWidget(mainWindow, pStack);
    pMainMenu->setObjectName(QStringLiteral("_Main_MenuBtn"));
    // Made without a parent; adding it to the stack makes the stack its parent.
    pDrawROI = new DrawROIWidget(mainWindow->params(), mainWindow->runLayout());
    pDrawROI->setObjectName(QStringLiteral("_DrawROI_MenuBtn"));
    pStack->addWidget(pMainMenu);
    pStack->addWidget(pDrawROI);
    // Index 0 is the main menu and 1 the ROI panel; switchPage and currentPage use these indices.
    pStack->setCurrentIndex(0);
}

int MenuBtnWidget::currentPage() const
{
    return pStack->currentIndex();
}

void MenuBtnWidget::switchPage(int screenMode)
{
    // Any other mode leaves the current page unchanged, but the widget is still updated.
    if (screenMode == ScreenNormal)
        pStack->setCurrentIndex(0);
    else if (screenMode == ScreenNgHold || screenMode == ScreenEditPage)
        pStack->setCurrentIndex(1);
    update();
}
