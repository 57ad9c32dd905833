/*
 * Builds the shared on-screen keyboard: 37 character keys in four rows, plus symbol, shift,
 * backspace and OK keys captioned from the text table. A character key sends its group id to
 * setContent, which appends that key's current caption to the host's current edit, so the layout
 * set by applyLayout decides what is typed. Shift and symbol toggle between small letters and
 * capitals or punctuation. Every showing starts again at small letters. The destructor clears
 * gpNumCharInput only while it still points at this keyboard.
 */
#include "widgets/keypads/numcharinput.h"

#include "widgets/controls/colorbutton.h"
#include "widgets/controls/edit.h"
#include "widgets/keypads/keypadlook.h"
#include "base/texttable.h"
#include "widgets/widgethost.h"

#include <QButtonGroup>

NumCharInput *gpNumCharInput = nullptr;

namespace {

constexpr int kKeySizePx = 65;
constexpr int kKeyPitchPx = 70;
constexpr int kWideKeyWidthPx = 80;

constexpr int kRowConfirm = 121;    // "确定"
constexpr int kRowBackspace = 157;  // "退格"
constexpr int kRowCapitals = 158;   // "大写": shift shows it while letters are small
constexpr int kRowSmall = 159;      // "小写"
constexpr int kRowSymbols = 441;    // "符号"
constexpr int kRowCharacters = 442; // "字符"

// One key row: the group id of its first key and the top-left corner of that key.
struct KeyRow {
    int firstId;
    int x;
    int y;
};
// Digit row, then the three letter rows (ids 11-20, 21-29, 30-36).
constexpr KeyRow kRows[] = {{0, 10, 10}, {11, 42, 80}, {21, 62, 150}, {30, 106, 220}};
// The exclusive end id of each row in kRows; row 0 covers ids 0 to 10, the digits and the
// underscore.
constexpr int kRowEnds[] = {11, 21, 30, 37};

// Eleven characters, indexed directly by ids 0 to 10.
const char kDigitRow[] = "1234567890_";
// Indexed by id minus 11, so id 11 gets the first letter and id 36 the 26th.
const char kSmall[] = "qwertyuiopasdfghjklzxcvbnm";
const char kCapitals[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
const char kPunctuation[] = "-=[]\\;',./@#$%^?*()`~!{}:\"";
constexpr int kFirstLetterId = 11;

}  // namespace

NumCharInput::NumCharInput(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::CustomizeWindowHint);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, kWidthPx, kHeightPx);

    pKeyGroup = new QButtonGroup(this);
    for (int row = 0; row < 4; ++row) {
        for (int id = kRows[row].firstId; id < kRowEnds[row]; ++id) {
            const char character = id < kFirstLetterId ? kDigitRow[id] : kSmall[id - kFirstLetterId];
            auto *key = new ColorButton(QStringLiteral("%1").arg(QLatin1Char(character)), this);
            key->setFocusPolicy(Qt::NoFocus);
            const int column = id - kRows[row].firstId;
            // Keys step 70 px to the right from the row's start; for example id 23 is column 2 of
            // row 2, at x 62 + 140 = 202 and y 150.
            key->setGeometry(kRows[row].x + kKeyPitchPx * column, kRows[row].y, kKeySizePx, kKeySizePx);
            pKeyGroup->addButton(key, id);
        }
    }
    connect(pKeyGroup, &QButtonGroup::idClicked, this, &NumCharInput::setContent);

    auto makeWideKey = [this](int row, int x, int y) {
        auto *key = new ColorButton(textRow(row), this);
        key->setFocusPolicy(Qt::NoFocus);
        key->setGeometry(x, y, kWideKeyWidthPx, kKeySizePx);
        return key;
    };
    // The symbol key sits at the right end of the third row and shift at the left of the fourth;
    // backspace and OK end the fourth row.
    pBtnSymbol = makeWideKey(kRowSymbols, kWidthPx - 90, 150);
    pBtnShift = makeWideKey(kRowCapitals, 10, 220);
    pBtnBackspace = makeWideKey(kRowBackspace, kWidthPx - 180, 220);
    pBtnOk = makeWideKey(kRowConfirm, kWidthPx - 90, 220);
    connect(pBtnSymbol, &QPushButton::clicked, this, &NumCharInput::SlotChgChar_Punc);
    connect(pBtnShift, &QPushButton::clicked, this, &NumCharInput::SlotCap);
    connect(pBtnBackspace, &QPushButton::clicked, this, &NumCharInput::eraseContent);
    connect(pBtnOk, &QPushButton::clicked, this, &NumCharInput::HideUpdate);
    hide();
}

NumCharInput::~NumCharInput()
{
    if (gpNumCharInput == this)
        gpNumCharInput = nullptr;
}

ColorButton *NumCharInput::characterKey(int id) const
{
    return static_cast<ColorButton *>(pKeyGroup->button(id));
}

void NumCharInput::setContent(int id)
{
    Edit *current = widgetHost()->currentEdit();
    const ColorButton *key = characterKey(id);
    if (!current || !key)
        return;
    // Only the first Latin-1 byte of the caption is typed, and an empty caption types nothing.
    const QByteArray latin1 = key->text().toLatin1();
    if (latin1.isEmpty())
        return;
    current->setText(current->text() + QChar::fromLatin1(latin1.at(0)));
    // The cursor moves to the end after every key.
    current->setCursorPosition(current->text().length());
}

void NumCharInput::eraseContent()
{
    Edit *current = widgetHost()->currentEdit();
    if (!current)
        return;
    QString text = current->text();
    // chop leaves empty text empty, so backspace on an empty field changes nothing and the cursor
    // goes to 0.
    text.chop(1);
    current->setText(text);
    // One place before the end, where the erased character's neighbour is.
    current->setCursorPosition(qMax(0, text.length() - 1));
}

void NumCharInput::HideUpdate()
{
    if (!isVisible())
        return;
    hide();
    if (parentWidget())
        parentWidget()->update();
}

// The layout is kept as a state of its own rather than read back from the
// key captions, so it also switches right in a language whose two captions
// happen to read the same.
void NumCharInput::SlotCap()
{
    // From punctuation, shift goes to capitals, because only the capitals layout toggles back to
    // small letters.
    applyLayout(currentLayout == Layout::Capitals ? Layout::SmallLetters : Layout::Capitals);
}

void NumCharInput::SlotChgChar_Punc()
{
    // From capitals, symbol goes to punctuation; a second press returns to small letters, not to
    // capitals.
    applyLayout(currentLayout == Layout::Punctuation ? Layout::SmallLetters : Layout::Punctuation);
}

void NumCharInput::applyLayout(Layout layout)
{
    currentLayout = layout;
    const char *characters = layout == Layout::Capitals      ? kCapitals
                             : layout == Layout::Punctuation ? kPunctuation
                                                             : kSmall;
    // Only ids 11 to 36 change, so the digit row keeps its captions in every layout.
    for (int id = kFirstLetterId; id < kCharacterKeys; ++id)
        characterKey(id)->setText(QStringLiteral("%1").arg(QLatin1Char(characters[id - kFirstLetterId])));
    // Each toggle key is captioned with where a press leads: under punctuation the symbol key
    // shows the characters row, and under capitals shift shows the small-letter row.
    pBtnSymbol->setText(textRow(layout == Layout::Punctuation ? kRowCharacters : kRowSymbols));
    pBtnShift->setText(textRow(layout == Layout::Capitals ? kRowSmall : kRowCapitals));
}

void NumCharInput::showEvent(QShowEvent *event)
{
    // Every showing starts with small letters, captions in the current
    // language.
    applyLayout(Layout::SmallLetters);
    QWidget::showEvent(event);
}

void NumCharInput::paintEvent(QPaintEvent *event)
{
    paintKeypadBackground(this, event);
}
