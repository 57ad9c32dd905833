/*
 * Each of the two passes sets the global Language, builds that language's Words, and renders
 * ShowcaseFrame over a dark backdrop. It also renders the three boxes side by side and gathers
 * every shown text into that language's ScreenTexts. The English pass holds a ShippedEnglish for
 * the whole of its iteration. After both passes the English texts are checked, and texts present
 * in Chinese must not have gone empty in English. The two renders must also differ, so a language
 * switch that changes nothing on screen fails.
 */
#include "widgetfixture.h"

#include "widgets/controls/checkbox.h"
#include "widgets/controls/colorbutton.h"
#include "widgets/controls/combobox.h"
#include "widgets/dialogs/dialogframe.h"
#include "widgets/controls/edit.h"
#include "widgets/controls/editbox.h"
#include "widgets/dates/editdatetime.h"
#include "widgets/controls/floatslider.h"
#include "base/globals.h"
#include "widgets/sharedpixmaps.h"
#include "widgets/dialogs/inputbox.h"
#include "widgets/controls/multiplebtngroup.h"
#include "widgets/keypads/numberkeypad.h"
#include "widgets/keypads/numcharinput.h"
#include "screentexts.h"
#include "widgets/sharedstyles.h"
#include "widgets/controls/slider.h"
#include "widgets/dialogs/tipbox.h"
#include "widgets/dialogs/warnbox.h"
#include "widgets/widgetresources.h"

#include <QDateEdit>
#include <QDir>
#include <QTimeEdit>
#include <QPainter>
#include <QSlider>

#include <optional>

// Renders a dialog frame holding one of each widget, and the three boxes,
// in Chinese and in English. With MOULD_SCREENSHOT_DIR set the pictures are
// written there for a person to look at.
namespace {

// One field per caption the frame and boxes show. chinese() and english() fill it by aggregate
// initialisation, so both must list their strings in this member order, with the braced list last
// becoming items.
struct Words {
    QString title, start, stop, on, off, enable, exposure, delay, name, time, slider, warning, question;
    QStringList items;
};

Words chinese()
{
    return {QStringLiteral("系统设置"), QStringLiteral("开始"), QStringLiteral("停止"), QStringLiteral("开"),
            QStringLiteral("关"), QStringLiteral("启用"), QStringLiteral("曝光"), QStringLiteral("延时"),
            QStringLiteral("模具A"), QStringLiteral("时间"), QStringLiteral("增益"),
            QStringLiteral("警告：相机丢失，请检查连线！"), QStringLiteral("确定要停止检测吗？"),
            {QStringLiteral("标准机"), QStringLiteral("双色机"), QStringLiteral("转盘机")}};
}

Words english()
{
    return {QStringLiteral("System settings"), QStringLiteral("Start"), QStringLiteral("Stop"), QStringLiteral("On"),
            QStringLiteral("Off"), QStringLiteral("Enable"), QStringLiteral("Exposure"), QStringLiteral("Delay"),
            QStringLiteral("Mould A"), QStringLiteral("Time"), QStringLiteral("Gain"),
            QStringLiteral("Warning: The camera is unavailable, please check the connection!"),
            QStringLiteral("Stop detecting?"),
            {QStringLiteral("Standard"), QStringLiteral("Two-colour"), QStringLiteral("Rotary")}};
}

// Places one of each kit widget at fixed coordinates inside the frame, so that a single grab shows
// them all. The 1400 x 1000 size set here is the picture size the test checks.
class ShowcaseFrame : public CComp_DialogFrame
{
public:
    explicit ShowcaseFrame(const Words &w)
        : CComp_DialogFrame(w.title)
    {
        resize(1400, 1000);
        applyDarkStyle(this);
        // Every widget below is parented to the frame's content widget, so the frame owns them and
        // deletes them when the test's block ends.
        QWidget *c = pWgtContent;

        auto *start = new ColorButton(w.start, c);
        start->setGeometry(20, 20, 130, 50);
        auto *stop = new ColorButton(w.stop, c, ColorButton::kRed);
        stop->setGeometry(160, 20, 130, 50);
        auto *on = new customButton(c);
        on->setText(w.on);
        on->setChecked(true);
        on->setGeometry(300, 20, 100, 50);
        auto *off = new customButton(c);
        off->setText(w.off);
        off->setGeometry(410, 20, 100, 50);
        auto *combo = new ComboBox(c);
        combo->addItems(w.items);
        applyComboBoxStyle(combo, 50);
        combo->setComboFont(QFont(QStringLiteral("SimHei"), 16));
        combo->setGeometry(530, 20, 200, 50);
        auto *check = new CheckBox(c, w.enable);
        check->setValue(1);
        check->setGeometry(750, 20, 200, 50);

        auto *exposure = new EditBox(0, 9999, c, w.exposure, QStringLiteral("ms"));
        exposure->setValue(120);
        exposure->move(0, 90);
        auto *delay = new EditBox(0, 1000, c, w.delay, QStringLiteral("s"), 2, 10);
        delay->setValue(125);
        delay->move(0, 160);

        auto *text = new Edit(6, c);
        text->setText(w.name);
        text->setGeometry(40, 240, 300, 50);
        auto *number = new Edit(9, c);
        number->setText(QStringLiteral("42"));
        number->setGeometry(360, 240, 150, 50);

        auto *clock = new EditDateTime(w.time, c);
        clock->dateEdit()->setDate(QDate(2024, 3, 5));
        clock->timeEdit()->setTime(QTime(14, 7, 30));
        clock->move(30, 310);

        auto *cameras = new MultipleBtnGroup(4, c);
        // Disabling one of the four buttons puts the disabled look into the picture next to the
        // normal ones.
        cameras->disableButton(1);
        cameras->move(40, 410);

        auto *slider = new Slider(0, 255, 1, 100, c, w.slider);
        slider->setGeometry(40, 480, 925, 50);

        auto *zoom = new FloatSlider(c);
        // With scale 100 and a range of 100 to 500, the value 250 is shown as 2.50, as the zoom
        // bar tests in the slider file confirm.
        zoom->scale = 100;
        zoom->slider->setRange(100, 500);
        zoom->slider->setValue(250);
        zoom->setGeometry(40, 545, 1000, 35);

        // The keypad is created for the number field, then reparented into the content widget so
        // it is drawn inside the frame's grab.
        auto *pad = new NumberKeyPad(number);
        pad->setParent(c);
        pad->move(960, 90);
        // Kept as a member so the test can read its symbol key after construction.
        keyboard = new NumCharInput(c);
        keyboard->move(40, 600);
        keyboard->show();
    }
    NumCharInput *keyboard = nullptr;
};

// The frame is see-through; show it over the dark main screen.
QImage onBackdrop(QWidget *widget)
{
    // The image is filled before the grab is drawn, so transparent parts of the frame show the
    // dark colour instead of undefined pixels.
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(QColor(QStringLiteral("#101418")));
    QPainter painter(&image);
    painter.drawPixmap(0, 0, widget->grab());
    return image;
}

// The three boxes in a row; `texts` gets what each shows.
QImage boxesSideBySide(const Words &w, ScreenTexts *texts)
{
    // The boxes are local objects shown only so that grab() renders them and collectTexts sees
    // them visible; they are destroyed on return.
    Warnbox warn;
    warn.setText(w.warning);
    tipbox tip(2);
    tip.setText(w.question);
    inputbox login(1);
    for (QWidget *box : std::initializer_list<QWidget *>{&warn, &tip, &login}) {
        box->show();
        collectTexts(texts, QStringLiteral("boxes"), box);
    }
    // The width is 1990 px: two 600 px boxes and one 750 px box with two 20 px gaps. That puts the
    // boxes at x = 0, 620 and 1240 below.
    QImage image(600 + 600 + 750 + 40, 550, QImage::Format_ARGB32);
    image.fill(QColor(QStringLiteral("#101418")));
    QPainter painter(&image);
    painter.drawPixmap(0, 0, warn.grab());
    painter.drawPixmap(620, 0, tip.grab());
    painter.drawPixmap(1240, 0, login.grab());
    return image;
}

// Does nothing unless MOULD_SCREENSHOT_DIR is set. mkpath creates any missing parent folders, and
// a failed save becomes a test failure naming the file.
void keep(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("MOULD_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(QDir(dir).filePath(name))) << qPrintable(name);
}

}  // namespace

using ScreenTest = WidgetTest;

TEST_F(ScreenTest, DialogFrameWithEveryWidgetRendersInChineseAndEnglish)
{
    prepareWorkFolder();  // "./images/" for the slider and date editors
    initWidgetResources();
    loadSharedPixmaps();

    // The language values index these two-element arrays, so they must be 0 and 1; frames[0] and
    // frames[1] below rely on the same.
    QImage frames[2];
    QImage boxes[2];
    ScreenTexts texts[2];
    for (const int language : {LangSimplifiedChinese, LangEnglish}) {
        Language = language;
        // Engaged only in the English pass and destroyed at the end of the iteration, so the
        // Chinese pass, which runs first, never sees the translation.
        std::optional<ShippedEnglish> translation;
        if (language == LangEnglish)
            translation.emplace();
        const Words w = language == LangEnglish ? english() : chinese();
        {
            ShowcaseFrame frame(w);
            frame.show();
            frames[language] = onBackdrop(&frame);
            collectTexts(&texts[language], QStringLiteral("widget kit"), &frame);
            // The symbol key's caption must match row 441 of the text table for the current
            // language, so it follows Language rather than being fixed text.
            EXPECT_EQ(frame.keyboard->symbolKey()->text(), textRow(441));
        }
        boxes[language] = boxesSideBySide(w, &texts[language]);
        const QString suffix = language == LangEnglish ? QStringLiteral("en") : QStringLiteral("zh");
        keep(frames[language], QStringLiteral("widgets-%1.png").arg(suffix));
        keep(boxes[language], QStringLiteral("boxes-%1.png").arg(suffix));
    }
    // The kit's own words come from the shipped translation file.
    expectEnglishOnly(texts[LangEnglish]);
    expectNoneEmptied(texts[LangSimplifiedChinese], texts[LangEnglish]);
    EXPECT_EQ(frames[0].size(), QSize(1400, 1000));
    // Different pictures for the two languages show that switching Language actually changed what
    // is drawn.
    EXPECT_NE(frames[0], frames[1]);
    EXPECT_NE(boxes[0], boxes[1]);
}
