/*
 * Tests the Warnbox and tipbox message boxes and the okbtn and cancelbtn buttons they use. exec()
 * can be answered by a ModalHook or by the MOULD_AUTO_ANSWER environment variable instead of
 * waiting for a person, and the box's text reaches the log. Other tests check where the boxes sit
 * inside the dialog area, where their buttons go for a given size, what each way of closing
 * returns, and what they paint with empty or overlong texts. clickSoon queues a click that runs
 * only after exec() has started its event loop, because a click sent before exec would end
 * nothing.
 */
#include "widgetfixture.h"

#include "widgets/dialogs/dialogbuttons.h"
#include "widgets/dialogs/tipbox.h"
#include "widgets/dialogs/warnbox.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

using MessageBoxTest = WidgetTest;

namespace {

// Presses a child button once the box's own event loop runs.
void clickSoon(QWidget *box, const char *buttonName)
{
    // A zero-delay timer fires from the dialog's own loop. Using the box as context drops the call
    // if the box is destroyed first. The name is a string literal, so capturing the pointer is
    // enough.
    QTimer::singleShot(0, box, [box, buttonName] {
        auto *button = box->findChild<QPushButton *>(QString::fromLatin1(buttonName));
        // A failing ASSERT here leaves only the lambda, and exec() then keeps waiting.
        ASSERT_NE(button, nullptr) << buttonName;
        QTest::mouseClick(button, Qt::LeftButton);
    });
}

}  // namespace

TEST_F(MessageBoxTest, WarnboxAnsweredThroughTheHookReturnsTheScriptedResultAndLogsItsText)
{
    QStringList asked;
    // The hook receives the box's kind and text, and its return value becomes the result of
    // exec().
    ModalHook::install([&](const QString &kind, const QString &text) -> std::optional<int> {
        asked << kind + QLatin1Char('|') + text;
        return ModalHook::kAnswerOk;
    });
    LogCapture log;
    Warnbox box;
    box.setText(QStringLiteral("相机丢失"));
    EXPECT_EQ(box.exec(), ModalHook::kAnswerOk);
    // A single entry shows that exec() asked the hook exactly once.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Warnbox|相机丢失")});
    EXPECT_TRUE(log.contains(QStringLiteral("相机丢失")));
    // A box answered by the hook is not left on screen.
    EXPECT_FALSE(box.isVisible());
}

TEST_F(MessageBoxTest, TipboxAnsweredThroughTheHookReturnsTheScriptedResult)
{
    for (const int scripted : {ModalHook::kAnswerOk, ModalHook::kAnswerCancel}) {
        QString seenKind;
        // Installing inside the loop replaces the previous hook, so each pass sees only its own
        // scripted answer.
        ModalHook::install([&](const QString &kind, const QString &) -> std::optional<int> {
            seenKind = kind;
            return scripted;
        });
        LogCapture log;
        tipbox box(2);
        box.setText(QStringLiteral("确定要停止检测吗？"));
        EXPECT_EQ(box.exec(), scripted);
        EXPECT_EQ(seenKind, QStringLiteral("tipbox"));
        EXPECT_TRUE(log.contains(QStringLiteral("确定要停止检测吗？")));
    }
}

TEST_F(MessageBoxTest, AutoAnswerFromTheEnvironmentEndsABoxWithoutBlocking)
{
    // The variable is cleared at the end because EXPECT failures do not return early; later boxes
    // would otherwise answer themselves.
    qputenv("MOULD_AUTO_ANSWER", "cancel");
    tipbox box(2);
    box.setText(QStringLiteral("question"));
    EXPECT_EQ(box.exec(), ModalHook::kAnswerCancel);
    qunsetenv("MOULD_AUTO_ANSWER");
}

TEST_F(MessageBoxTest, WarnboxIsCentredOnTheDialogAreaWithItsCloseButtonTopRight)
{
    Warnbox box;
    // Centred in the default 1753 x 1017 area: 876 - 300 = 576 across and 508 - 210 = 298 down.
    EXPECT_EQ(box.geometry(), QRect(1753 / 2 - 300, 1017 / 2 - 210, 600, 420));
    const Qt::WindowFlags flags = box.windowFlags();
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);

    auto *close = box.findChild<QPushButton *>(QStringLiteral("pBtnClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->geometry(), QRect(540, 0, 60, 60));
    EXPECT_TRUE(close->text().isEmpty());
    EXPECT_EQ(close->styleSheet(), QStringLiteral("QPushButton{background-color: red;border-image: url(:/Close.png);}"));
}

TEST_F(MessageBoxTest, WarnboxFollowsTheDialogAreaTheMainWindowSets)
{
    // The box reads these globals when it is built: (1024 - 600) / 2 = 212 and (768 - 420) / 2 =
    // 174.
    DialogAreaWidth = 1024;
    DialogAreaHeight = 768;
    Warnbox box;
    EXPECT_EQ(box.pos(), QPoint(212, 174));
}

TEST_F(MessageBoxTest, WarnboxCloseButtonEndsExecWithZero)
{
    Warnbox box;
    box.setText(QStringLiteral("warning"));
    // The close button ends exec() with 0, the same value as cancel.
    clickSoon(&box, "pBtnClose");
    EXPECT_EQ(box.exec(), 0);
}

// With two buttons, the 135 px cancel and ok buttons and their 30 px gap are centred: (600 - 300)
// / 2 = 150 and 150 + 165 = 315. Any other non-zero count gives a single centred ok button, and 0
// gives none. The row is at 330 for a height of 420 and at 420 for a height of 600.
TEST_F(MessageBoxTest, TipboxButtonsSitWhereTheBoxSizeSays)
{
    struct Case {
        int buttons;
        QSize size;
        QRect cancel;  // null when the box has none
        QRect ok;      // null when the box has none
    };
    const Case cases[] = {
        {2, {600, 420}, {150, 330, 135, 60}, {315, 330, 135, 60}},
        {1, {600, 420}, {}, {233, 330, 135, 60}},
        {7, {600, 420}, {}, {233, 330, 135, 60}},
        {0, {600, 420}, {}, {}},
        {2, {1000, 600}, {350, 420, 135, 60}, {515, 420, 135, 60}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.buttons);
        tipbox box(c.buttons, nullptr, c.size.width(), c.size.height());
        EXPECT_EQ(box.size(), c.size);
        // Minimum and maximum equal to the size mean the box cannot be resized.
        EXPECT_EQ(box.minimumSize(), c.size);
        EXPECT_EQ(box.maximumSize(), c.size);
        auto *cancel = box.findChild<cancelbtn *>();
        auto *ok = box.findChild<okbtn *>();
        EXPECT_EQ(cancel ? cancel->geometry() : QRect(), c.cancel);
        EXPECT_EQ(ok ? ok->geometry() : QRect(), c.ok);
    }
}

TEST_F(MessageBoxTest, TipboxOkReturnsOneCancelAndEscapeReturnZero)
{
    {
        tipbox box(2);
        clickSoon(&box, "pBtnOk");
        EXPECT_EQ(box.exec(), 1);
    }
    {
        tipbox box(2);
        clickSoon(&box, "pBtnCancel");
        EXPECT_EQ(box.exec(), 0);
    }
    {
        tipbox box(2);
        // Escape ends the dialog like cancel, with 0.
        QTimer::singleShot(0, &box, [&box] { QTest::keyClick(&box, Qt::Key_Escape); });
        EXPECT_EQ(box.exec(), 0);
    }
}

TEST_F(MessageBoxTest, DialogButtonsCarryTheirLooks)
{
    okbtn ok;
    cancelbtn cancel;
    EXPECT_EQ(ok.text(), QStringLiteral("确定"));
    EXPECT_EQ(cancel.text(), QStringLiteral("取消"));
    EXPECT_EQ(ok.styleSheet(),
              QStringLiteral("QPushButton{width: 135px;height: 60px;background-color: #2687F2;color: #FFFFFF;"
                             "font: 24px;border-radius: 4px;opacity: 1;}"));
    EXPECT_EQ(cancel.styleSheet(),
              QStringLiteral("QPushButton{width: 135px;height: 60px;background-color: #CCCCCC;color: #F24C3F;"
                             "font: 24px;border-radius: 4px;opacity: 1;border: 1px solid #999999}"));
}

TEST_F(MessageBoxTest, SetDialogFlagsMakesAWidgetFramelessAndOnTopOnlyWhenAsked)
{
    QDialog dialog;
    setDialogFlags(&dialog, false);
    // Exact equality shows no other flags are added. The second call shows the flags are set
    // afresh, with only the on-top hint depending on the argument.
    EXPECT_EQ(dialog.windowFlags(), Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    setDialogFlags(&dialog, true);
    EXPECT_EQ(dialog.windowFlags(),
              Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
}

TEST_F(MessageBoxTest, BoxesPaintWithEmptyAndOverlongTexts)
{
    Warnbox warn;
    tipbox tip(2);
    // Two texts are tried: an empty one, and a 400-character word with no break point followed by
    // " end".
    for (const QString &text : {QString(), QString(400, QLatin1Char('w')) + QStringLiteral(" end")}) {
        warn.setText(text);
        tip.setText(text);
        const QImage warnImage = warn.grab().toImage();
        const QImage tipImage = tip.grab().toImage();
        // Title bar and body colours are where the frame puts them.
        EXPECT_EQ(warnImage.pixelColor(5, 55), QColor(QStringLiteral("#353D45")));
        EXPECT_EQ(warnImage.pixelColor(5, 400), QColor(QStringLiteral("#262E34")));
        EXPECT_EQ(tipImage.pixelColor(5, 55), QColor(QStringLiteral("#353D45")));
        EXPECT_EQ(tipImage.pixelColor(5, 400), QColor(QStringLiteral("#262E34")));
        // A word too long for the message rectangle is cut at its edges.
        EXPECT_EQ(warnImage.pixelColor(550, 265), QColor(QStringLiteral("#262E34")));
        EXPECT_EQ(tipImage.pixelColor(550, 210), QColor(QStringLiteral("#262E34")));
    }
}
