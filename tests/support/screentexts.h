#pragma once

// What a screen shows in words, for the language tests: every text each
// visible widget paints (labels, buttons, tabs, headers, cells, painted
// titles, placeholders) and the items of its combo boxes and lists, keyed
// by the widget's place in the tree so that the same screen built in two
// languages can be compared widget by widget.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <functional>

class QPaintDevice;
class QWidget;

// The English translation file the build ships (bin/Translator/tr_en.qm),
// installed for the object's life. Fails the test when it cannot be read.
class ShippedEnglish
{
public:
    ShippedEnglish();
    ~ShippedEnglish();
    ShippedEnglish(const ShippedEnglish &) = delete;
    ShippedEnglish &operator=(const ShippedEnglish &) = delete;

    static QString file();
    // Whether an English translation of this kind is installed now.
    static bool active();

private:
    QTranslator translator;
    bool installed = false;
};

// Widget path -> the texts it shows, in paint order.
using ScreenTexts = QMap<QString, QStringList>;

struct TextWalk {
    // Paints a widget whose own paintEvent shows a picture of its content
    // (a plot drawn from a buffer) onto the device instead; returns false
    // for widgets it does not know.
    std::function<bool(QWidget *, QPaintDevice *)> paintContent;
    // Subtrees not walked: data the user entered or stored (camera and
    // group names, operation records) and names that stay in their own
    // language (the language chooser).
    QList<const QWidget *> skipped;
};

// Adds the texts of `root` and of every visible widget inside it to
// `texts`, each under "<screen>/<path of the widget>". `root` must be shown
// (offscreen is enough). While the shipped English is installed, the walk
// also checks that every text fits its control (expectTextsFit).
void collectTexts(ScreenTexts *texts, const QString &screen, QWidget *root, const TextWalk &walk = {});

// Adds a failure for every label, button or self-painted control of `root`
// (itself and its visible widgets) whose text is wider than the room the
// control gives it: a label's contents, a button's text area, the widget's
// own rectangle for text it paints itself, each line of the text on its
// own; a word-wrapped label must hold every word on a line and all its
// lines in its height. A text of a label or button must not hold words
// cut short to fit ("Switch C", "AutoExpos", "Clmp").
void expectTextsFit(const QString &screen, QWidget *root, const TextWalk &walk = {});

// Whether the text holds a Chinese or Japanese character (CJK ideographs,
// kana, CJK and full-width punctuation).
bool holdsCjk(const QString &text);

// Adds a failure for every text of English screens that still holds a CJK
// character or a C++ name ("cv::Point"), naming the screen, the widget and
// the text.
void expectEnglishOnly(const ScreenTexts &english);

// Adds a failure for every widget whose Chinese texts hold something and
// whose English texts are empty (or that the English screens lack).
void expectNoneEmptied(const ScreenTexts &chinese, const ScreenTexts &english);
