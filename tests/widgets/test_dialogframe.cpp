/*
 * Checks the shared dialog frame CComp_DialogFrame, the dark and tab style helpers, colorText and
 * the camera button bar MultipleBtnGroup. Their child widgets are found by object name, and their
 * style sheets are pinned by exact length and both ends, so any change to a shipped sheet fails
 * until the numbers are updated. CountingFrame overrides acceptDialog to count calls, which shows
 * that the OK button already accepts on the press, before any release.
 */
#include "widgetfixture.h"

#include "widgets/dialogs/dialogframe.h"
#include "widgets/controls/multiplebtngroup.h"
#include "widgets/sharedstyles.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest/QTest>

using DialogFrameTest = WidgetTest;

namespace {

class CountingFrame : public CComp_DialogFrame
{
public:
    using CComp_DialogFrame::CComp_DialogFrame;
    void acceptDialog() override { ++accepted; }
    int accepted = 0;
};

}  // namespace

TEST_F(DialogFrameTest, FrameLogsItsTitleAndBuildsTitleBarAndContent)
{
    LogCapture log;
    CComp_DialogFrame frame(QStringLiteral("系统设置"));
    // The title is logged by the constructor, so the capture must exist before the frame is built.
    EXPECT_TRUE(log.contains(QStringLiteral("open dialog:系统设置")));

    auto *titleBar = frame.findChild<QWidget *>(QStringLiteral("titleBar"));
    auto *title = frame.findChild<QLabel *>(QStringLiteral("labtitle"));
    auto *ok = frame.findChild<QPushButton *>(QStringLiteral("okBtn"));
    auto *content = frame.findChild<QWidget *>(QStringLiteral("contentWgt"));
    ASSERT_TRUE(titleBar && title && ok && content);
    EXPECT_EQ(title->text(), QStringLiteral("系统设置"));
    EXPECT_EQ(ok->text(), QStringLiteral("确定"));
    EXPECT_EQ(ok->size(), QSize(120, 60));
    EXPECT_EQ(titleBar->maximumHeight(), 60);
    EXPECT_EQ(title->parentWidget(), titleBar);
    EXPECT_EQ(ok->parentWidget(), titleBar);
    EXPECT_EQ(frame.minimumSize(), QSize(1000, 800));
    EXPECT_TRUE(frame.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(frame.windowFlags() & Qt::CustomizeWindowHint);

    frame.resize(1000, 800);
    frame.show();
    EXPECT_EQ(titleBar->geometry(), QRect(0, 0, 1000, 60));
    // The content starts under the 60-pixel title bar and is 735 high, leaving 5 of the 800 pixels
    // below it.
    EXPECT_EQ(content->geometry(), QRect(0, 60, 1000, 735));
}

TEST_F(DialogFrameTest, PressingOkAlreadyRunsAcceptDialog)
{
    CountingFrame frame(QStringLiteral("t"));
    frame.show();
    auto *ok = frame.findChild<QPushButton *>(QStringLiteral("okBtn"));
    QTest::mousePress(ok, Qt::LeftButton);
    EXPECT_EQ(frame.accepted, 1);
    QTest::mouseRelease(ok, Qt::LeftButton);
    EXPECT_EQ(frame.accepted, 1);
}

TEST_F(DialogFrameTest, BaseAcceptDialogAcceptsTheDialog)
{
    CComp_DialogFrame frame(QStringLiteral("t"));
    QSignalSpy accepted(&frame, &QDialog::accepted);
    frame.acceptDialog();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(frame.result(), QDialog::Accepted);
}

TEST_F(DialogFrameTest, FrameBackgroundIsClear)
{
    CComp_DialogFrame frame(QStringLiteral("t"));
    frame.resize(1000, 800);
    QImage image(frame.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    // Without DrawChildren only the frame's own background is painted over the red fill; an alpha
    // of 0 shows that clear pixels were drawn, since untouched pixels would stay opaque red.
    frame.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    // Drawn without its children, the frame leaves nothing but clear pixels.
    EXPECT_EQ(qAlpha(image.pixel(500, 400)), 0);
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
}

TEST_F(DialogFrameTest, DarkStyleIsTheWholeSheetFollowedByExtraAndReplacesAnEarlierOne)
{
    QWidget widget;
    widget.setStyleSheet(QStringLiteral("QLabel{color:red;}"));
    // An earlier sheet is replaced rather than extended, so the red label rule is gone.
    applyDarkStyle(&widget, QString());
    EXPECT_EQ(widget.styleSheet().length(), 2595);
    EXPECT_TRUE(widget.styleSheet().startsWith(
        QStringLiteral("QWidget{background-color: #1E1E1E;outline:0px;border:none;}QWidget#titleBar{")));
    EXPECT_TRUE(widget.styleSheet().endsWith(QStringLiteral("QLineEdit:focus{background:white;color:black;}")));
    EXPECT_FALSE(widget.styleSheet().contains(QStringLiteral("color:red")));

    applyDarkStyle(&widget, QStringLiteral("QLabel{font-size:30px;}"));
    // With extra text the result is exactly darkStyleSheet() followed by it.
    EXPECT_EQ(widget.styleSheet(), darkStyleSheet() + QStringLiteral("QLabel{font-size:30px;}"));
}

TEST_F(DialogFrameTest, TabStyleMakesTabsTitleAndConfirmTransparent)
{
    CComp_DialogFrame frame(QStringLiteral("t"));
    frame.setStyleSheet(QStringLiteral("QLabel{color:red;}"));
    QTabWidget tabs;
    // The frame's own sheet is replaced too, dropping the red label rule, and the frame is made
    // translucent.
    applyTabStyle(&frame, &tabs);
    EXPECT_TRUE(frame.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(tabs.styleSheet().length(), 444);
    EXPECT_TRUE(tabs.styleSheet().startsWith(QStringLiteral("QTabWidget::pane{border: none;")));
    EXPECT_EQ(frame.styleSheet(),
              QStringLiteral("QWidget#titleBar{background-color: transparent;outline: 0px;}QLabel{color: "
                             "transparent;}QPushButton#okBtn{background-color: transparent;color: transparent;}"));
    EXPECT_EQ(frame.styleSheet().length(), 156);
}

TEST_F(DialogFrameTest, ColorTextWrapsTheTextOnceOnly)
{
    EXPECT_EQ(colorText(QStringLiteral("red"), QStringLiteral("NG")),
              QStringLiteral("<font style='color:red;'>NG</font>"));
    // Placeholders such as %1 stay untouched inside the wrapper, so a later arg() can still fill
    // them.
    EXPECT_EQ(colorText(QStringLiteral("#00FF00"), QStringLiteral("%1 %2")),
              QStringLiteral("<font style='color:#00FF00;'>%1 %2</font>"));
}

TEST_F(DialogFrameTest, OneCameraGetsNoAllCamerasButton)
{
    // With one camera no all-cameras button is added: a single button with id 0.
    MultipleBtnGroup bar(1);
    auto *group = bar.findChild<QButtonGroup *>(QStringLiteral("btnGroup"));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->buttons().size(), 1);
    EXPECT_EQ(group->id(group->buttons().at(0)), 0);
    EXPECT_EQ(group->buttons().at(0)->text(), QStringLiteral("相机1"));
}

TEST_F(DialogFrameTest, FourCamerasReportTheirIdsAndAllCamerasReportsMinusTwo)
{
    MultipleBtnGroup bar(4);
    auto *group = bar.findChild<QButtonGroup *>(QStringLiteral("btnGroup"));
    ASSERT_NE(group, nullptr);
    // Four camera buttons plus the all-cameras one; ids follow button order and the last reports
    // kAllCamerasId.
    ASSERT_EQ(group->buttons().size(), 5);
    QList<int> ids;
    QObject::connect(group, &QButtonGroup::idClicked, [&ids](int id) { ids << id; });
    bar.show();
    for (QAbstractButton *button : group->buttons())
        QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(ids, (QList<int>{0, 1, 2, 3, MultipleBtnGroup::kAllCamerasId}));
    EXPECT_EQ(group->buttons().at(4)->text(), QStringLiteral("所有相机"));
    EXPECT_EQ(group->buttons().at(2)->objectName(), QStringLiteral("button2"));
    EXPECT_EQ(group->buttons().at(2)->size(), QSize(80, 40));
}

TEST_F(DialogFrameTest, DisableButtonGrowsAndDisablesOnlyAnExistingCamera)
{
    MultipleBtnGroup bar(3);
    bar.disableButton(1);
    auto *second = bar.findChild<QPushButton *>(QStringLiteral("button1"));
    ASSERT_NE(second, nullptr);
    // The disabled camera button grows from the usual 80 x 40 to 100 x 50.
    EXPECT_EQ(second->size(), QSize(100, 50));
    EXPECT_FALSE(second->isEnabled());

    // An index past the three cameras changes nothing: every other button stays enabled at 80 x
    // 40.
    bar.disableButton(7);
    for (QPushButton *button : bar.findChildren<QPushButton *>()) {
        if (button != second) {
            EXPECT_TRUE(button->isEnabled());
            EXPECT_EQ(button->size(), QSize(80, 40));
        }
    }
}
