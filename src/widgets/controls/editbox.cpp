/*
 * Builds the settings pages' labelled integer box and its number field, and keeps the box's value
 * and the field's text in step. Step buttons, keypad digits through EditParam::appendKey and
 * eraseKey, and hardware digits through sig_keyPress all change boxValue. CheckRange then clamps
 * it with clampBoxValue, rewrites the field with boxDisplayText and emits valueChanged. typedValue
 * holds the unclamped entry so that each digit builds on what was typed; steps, setValue and
 * focus-out reset it to the clamped value. Captions are fitted box by box, then held to one shared
 * face across the one-line captions of sibling boxes.
 */
#include "widgets/controls/editbox.h"

#include "widgets/controls/colorbutton.h"
#include "widgets/controls/editboxrules.h"
#include "widgets/keypads/numberkeypad.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>

#include <limits>

namespace {

// The field gets the integer validator, and its keypad opens in the box's parent: the box's
// position is added to the field's, so the pad lands beside the box on the page.
constexpr int kNumberFieldFlags = EditFlagIntValidator | EditFlagHostIsGrandparent;
constexpr int kUnitLabelHeightPx = 35;
constexpr int kUnitLabelPaddingPx = 10;
// Width of one digit of the field's font, halved: the number is centred.
constexpr double kHalfDigitWidthPx = 27 * 0.5;

constexpr int kSpacingPx = 10;
constexpr int kLeftMarginPx = 40;
constexpr int kCaptionWidthPx = 120;
constexpr int kRowHeightPx = 50;
constexpr int kFieldWidthPx = 150;
constexpr int kStepButtonWidthPx = 130;
constexpr int kFontPointSize = 27;
constexpr int kTwoLineCaptionPx = 18;
constexpr int kSmallestCaptionPx = 16;
constexpr int kSmallStep = 1;
constexpr int kLargeStep = 5;
constexpr int kDecimalDisplay = 2;

}  // namespace

EditParam::EditParam(int flags, const QString &unit, EditBox *box)
    : Edit(flags, box), owner(box)
{
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignCenter);
    if (!unit.isEmpty()) {
        pLabUnit = new QLabel(unit, this);
        // The label is 16 px per character plus 10, so "mm" gives 42 px. The field's right text
        // margin takes that width, so the centred number is centred in the space left of the
        // label.
        pLabUnit->setFixedSize(kUnitCharWidthPx * unit.length() + kUnitLabelPaddingPx, kUnitLabelHeightPx);
        pLabUnit->setAlignment(Qt::AlignCenter);
        pLabUnit->setStyleSheet(
            QStringLiteral("color: #2687F2;font-family: SimHei;font-size: 18px;background-color: transparent"));
        const QMargins margins = textMargins();
        setTextMargins(margins.left(), margins.top(), pLabUnit->width(), margins.bottom());
        // The label is placed again on every text change; this first call uses the unit's own
        // length as the text length.
        connect(this, &QLineEdit::textChanged, this, &EditParam::ChangeLabelP);
        ChangeLabelP(unit);
    }
}

void EditParam::appendKey(const QString &key, bool replace)
{
    // Only a leading digit counts, and it goes to the box, not the text; a sign or point key does
    // nothing here.
    bool isDigit = false;
    const int digit = key.left(1).toInt(&isDigit);
    if (isDigit)
        owner->typeDigit(digit, replace);
}

void EditParam::eraseKey(bool *)
{
    // Backspace goes to the box as well; *emptied is not set.
    owner->eraseDigit();
}

void EditParam::ChangeLabelP(QString text)
{
    if (!pLabUnit)
        return;
    // Example: the text "100" gives 40 px (40.5 truncated). A 150 px field with a 26 px label
    // gives x = (40 + 150 - 26) / 2 = 82, which is where the number, centred in the 124 px left of
    // the label, ends.
    const int textWidth = static_cast<int>(text.length() * kHalfDigitWidthPx);
    unitLabelX = (textWidth + width() - pLabUnit->width()) / 2;
    pLabUnit->move(unitLabelX, (height() - pLabUnit->height()) / 2);
}

void EditParam::focusInEvent(QFocusEvent *event)
{
    Edit::focusInEvent(event);
}

void EditParam::focusOutEvent(QFocusEvent *event)
{
    emit focusOut();
    Edit::focusOutEvent(event);
}

EditBox::EditBox(int minimum, int maximum, QWidget *parent, const QString &label, const QString &unit,
                 int displayMode, int divisor)
    : QWidget(parent),
      minimumValue(minimum),
      maximumValue(maximum),
      // A divisor of 0 would divide by zero in the display and the captions.
      valueDivisor(divisor > 0 ? divisor : 1),
      mode(displayMode),
      caption(label)
{
    const QFont font(QStringLiteral("SimHei"), kFontPointSize);

    pLabCaption = new QLabel(this);
    showCaption(label);
    pLabCaption->setFixedSize(kCaptionWidthPx, kRowHeightPx);
    pLabCaption->setFont(font);
    QPalette captionPalette = pLabCaption->palette();
    captionPalette.setColor(QPalette::WindowText, Qt::yellow);
    pLabCaption->setPalette(captionPalette);
    pLabCaption->setAlignment(Qt::AlignCenter);

    // Captions come from stepCaption: with divisor 10, the large step reads "+ 0.5".
    // setButtonAutoRepeat is applied to each button.
    auto makeStepButton = [this](char sign, int stepSize) {
        auto *button = new ColorButton(stepCaption(sign, stepSize, valueDivisor), this);
        button->setFixedSize(kStepButtonWidthPx, kRowHeightPx);
        setButtonAutoRepeat(button);
        return button;
    };
    pBtnSubFive = makeStepButton('-', kLargeStep);
    pBtnSubOne = makeStepButton('-', kSmallStep);
    pBtnAddOne = makeStepButton('+', kSmallStep);
    pBtnAddFive = makeStepButton('+', kLargeStep);

    pEditParam = new EditParam(kNumberFieldFlags, unit, this);
    pEditParam->setFixedSize(kFieldWidthPx, kRowHeightPx);
    pEditParam->setFont(font);
    pEditParam->setFrame(true);

    pLayout = new QHBoxLayout(this);
    pLayout->setSpacing(kSpacingPx);
    pLayout->setContentsMargins(kLeftMarginPx, 0, 0, 0);
    // SetFixedSize makes the box exactly as wide as its row: 40 margin, 120 caption, four 130 px
    // buttons, the 150 px field and five 10 px gaps, 880 px in all.
    pLayout->setSizeConstraint(QLayout::SetFixedSize);
    pLayout->addWidget(pLabCaption);
    pLayout->addWidget(pBtnSubFive);
    pLayout->addWidget(pBtnSubOne);
    pLayout->addWidget(pEditParam);
    pLayout->addWidget(pBtnAddOne);
    pLayout->addWidget(pBtnAddFive);

    connect(pBtnSubFive, &QPushButton::clicked, this, &EditBox::SubFive);
    connect(pBtnSubOne, &QPushButton::clicked, this, &EditBox::SubOne);
    connect(pBtnAddOne, &QPushButton::clicked, this, &EditBox::AddOne);
    connect(pBtnAddFive, &QPushButton::clicked, this, &EditBox::AddFive);
    connect(pEditParam, &Edit::sig_keyPress, this, &EditBox::keyBoardValue);
    // When an entry ends, the value is clamped and shown, and typedValue restarts from it, so
    // later digits build on the shown value.
    connect(pEditParam, &Edit::focusOut, this, [this] {
        CheckRange();
        typedValue = boxValue;
    });
    // Must come after the field exists, because it sets the field's validator and clamp range.
    applyFieldRange();
}

void EditBox::applyFieldRange()
{
    // validator() returns a const pointer; the validator is the field's own, so its range is
    // changed in place.
    if (auto *validator = qobject_cast<const QIntValidator *>(pEditParam->validator()))
        const_cast<QIntValidator *>(validator)->setRange(minimumValue, maximumValue);
    // A decimal display ("12" for 120 tenths) is not in the box's units, so
    // the field must not clamp it against the raw range.
    const bool textIsValue = mode != kDecimalDisplay || valueDivisor == 1;
    pEditParam->minimum = textIsValue ? minimumValue : -1;
    pEditParam->maximum = textIsValue ? maximumValue : -1;
    pEditParam->zeroAllowed = allowZero;
}

// Clamps, rewrites the field and emits valueChanged, then makes the clamped value the base for the
// next typed digit.
void EditBox::setValue(int value)
{
    boxValue = value;
    CheckRange();
    typedValue = boxValue;
}

// Changes the caption, not the field's text; while the box is hidden, the match with its
// neighbours waits for showEvent.
void EditBox::setText(const QString &text)
{
    caption = text;
    showCaption(text);
    if (isVisible())
        matchNeighbourCaptions();
}

void EditBox::showCaption(const QString &text)
{
    pLabCaption->setText(text);
    fitCaption();
}

void EditBox::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page's style sheet has set the caption's face by now.
    fitCaption();
    // This runs on every show, because a box that was hidden before now counts among the column's
    // one-line captions.
    matchNeighbourCaptions();
}

void EditBox::fitCaption()
{
    // Two lines of the pages' label size are taller than the row: a caption
    // with a line break ("Temp \r\nnumber") gets a smaller face of its own.
    // A line wider than the caption's place (a longer language) gets the
    // largest face that fits, and no larger one than its neighbours'
    // (captionCeilingPx); below the smallest face it is elided, the whole
    // caption in its tool tip.
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    const QStringList lines = caption.split(lineBreak);
    const bool twoLines = lines.size() > 1;
    // The size sheet from the last fit is cleared first, so the polished font is the page's face
    // and not the size set here before.
    pLabCaption->setStyleSheet(QString());
    pLabCaption->ensurePolished();
    QFont face = pLabCaption->font();
    const int natural = twoLines ? kTwoLineCaptionPx : QFontInfo(face).pixelSize();
    auto widest = [&lines](const QFont &font) {
        int width = 0;
        for (const QString &line : lines)
            width = qMax(width, QFontMetrics(font).horizontalAdvance(line.trimmed()));
        return width;
    };
    int size = natural;
    // The loop stops at the first size whose widest trimmed line fits in 120 px. If no size above
    // 16 fits, size ends at 16.
    for (; size > kSmallestCaptionPx; --size) {
        face.setPixelSize(size);
        if (widest(face) <= kCaptionWidthPx)
            break;
    }
    // Recorded before the ceiling, so neighbours compare the size each caption needs on its own.
    captionFittedPx = size;
    if (!twoLines && captionCeilingPx > 0)
        size = qMin(size, captionCeilingPx);
    face.setPixelSize(size);

    QString shown = caption;
    // When the chosen size is still too wide, each line is elided at 120 px, and the tool tip
    // keeps the full caption.
    if (widest(face) > kCaptionWidthPx) {
        QStringList elided;
        for (const QString &line : lines)
            elided << QFontMetrics(face).elidedText(line.trimmed(), Qt::ElideRight, kCaptionWidthPx);
        shown = elided.join(QLatin1Char('\n'));
    }
    pLabCaption->setText(shown);
    pLabCaption->setToolTip(shown == caption ? QString() : caption);
    // No sheet is set while the natural one-line face is kept, so the page's style sheet still
    // decides it.
    const QString sheet = size != natural || twoLines ? QStringLiteral("QLabel{font-size: %1px;}").arg(size) : QString();
    if (pLabCaption->styleSheet() != sheet)
        pLabCaption->setStyleSheet(sheet);
}

void EditBox::matchNeighbourCaptions()
{
    // The one-line captions of the boxes of one column show one face: the
    // largest at which all of them fit.
    QWidget *column = parentWidget();
    if (!column)
        return;
    // Only direct children of the parent form the column; hidden boxes and two-line captions do
    // not limit the others.
    const QList<EditBox *> boxes = column->findChildren<EditBox *>(QString(), Qt::FindDirectChildrenOnly);
    int shared = std::numeric_limits<int>::max();
    for (const EditBox *box : boxes) {
        if (box->isVisibleTo(column) && !box->caption.contains(QLatin1Char('\n')))
            shared = qMin(shared, box->captionFittedPx);
    }
    // With no visible one-line caption, the ceilings stay as they were.
    if (shared == std::numeric_limits<int>::max())
        return;
    // Example: fitted sizes 24, 22 and 26 give every box a ceiling of 22. Only boxes whose ceiling
    // changes are refitted, so repeating the call does no work.
    for (EditBox *box : boxes) {
        if (box->captionCeilingPx != shared) {
            box->captionCeilingPx = shared;
            box->fitCaption();
        }
    }
}

// Only the limits change; the current value is not clamped again until the next CheckRange.
void EditBox::setRange(int minimum, int maximum)
{
    minimumValue = minimum;
    maximumValue = maximum;
    applyFieldRange();
}

void EditBox::setZeroAllowed(bool allowed)
{
    allowZero = allowed;
    applyFieldRange();
}

void EditBox::step(int delta)
{
    // The sum is taken in long long and held to the int range, so INT_MAX plus 5 stays INT_MAX
    // before the clamp.
    const long long next = static_cast<long long>(boxValue) + delta;
    boxValue = static_cast<int>(qBound<long long>(std::numeric_limits<int>::min(), next,
                                                  std::numeric_limits<int>::max()));
    CheckRange();
    typedValue = boxValue;
}

void EditBox::AddOne()
{
    step(kSmallStep);
}

void EditBox::SubOne()
{
    step(-kSmallStep);
}

void EditBox::AddFive()
{
    step(kLargeStep);
}

void EditBox::SubFive()
{
    step(-kLargeStep);
}

void EditBox::typeDigit(int digit, bool replace)
{
    // Replace starts a new entry with the digit alone; otherwise the digit is appended to the
    // unclamped entry, not to the clamped value.
    typedValue = replace ? digit : appendDecimalDigit(typedValue, digit);
    boxValue = typedValue;
    CheckRange();
}

void EditBox::eraseDigit()
{
    // Integer division drops the last digit: 125 becomes 12, and -7 becomes 0.
    typedValue /= 10;
    boxValue = typedValue;
    CheckRange();
}

void EditBox::keyBoardValue(int keyNum)
{
    bool replace = false;
    if (gpNumKeyPad) {
        qInfo("firstKey %s", gpNumKeyPad->firstKey ? "true" : "false");
        // A keypad's first key starts a new entry; with no keypad, every digit is appended.
        replace = gpNumKeyPad->firstKey;
    }
    if (keyNum >= 0 && keyNum <= 9)
        typeDigit(keyNum, replace);
    else if (keyNum < 0)
        replace ? typeDigit(0, true) : eraseDigit();
    // After any key, further keys append.
    if (gpNumKeyPad)
        gpNumKeyPad->firstKey = false;
}

void EditBox::CheckRange()
{
    boxValue = clampBoxValue(boxValue, minimumValue, maximumValue, allowZero);
    bool changesText = false;
    const QString text = boxDisplayText(boxValue, mode, valueDivisor, &changesText);
    if (changesText)
        pEditParam->setText(text);
    // This is emitted even when the value did not change, so listeners hear every step, key and
    // focus-out.
    emit valueChanged(boxValue);
}
