/*
 * A horizontal integer slider that paints itself: a caption taken from the object name, the value
 * in a pixmap box, and a pixmap groove with a filled part and a handle, between -1 and +1 buttons.
 * resizeEvent computes the groove geometry through sliderGroove and moves the buttons. paintEvent
 * draws from that geometry and stores the handle's rectangle, which mousePressEvent tests to start
 * a drag. A drag turns pixel distances into whole steps. A release over the value box passes focus
 * and a release to a zero-width Edit, whose typed text comes back through SetText.
 */
#include "widgets/controls/slider.h"

#include "widgets/controls/colorbutton.h"
#include "widgets/controls/edit.h"
#include "widgets/sharedpixmaps.h"
#include "widgets/controls/sliderrules.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <limits>

namespace {

constexpr int kNumberFieldFlags = EditFlagIntValidator | EditFlagHostIsGrandparent;
constexpr int kStepButtonWidthPx = 70;
constexpr int kStepButtonHeightPx = 41;
constexpr int kMinusButtonX = 240;
constexpr int kButtonCentringPx = 28;
constexpr int kButtonLiftPx = 6;
constexpr int kValueFieldHeightPx = 60;
constexpr int kFontPointSize = 16;
constexpr int kSmallestCaptionPointSize = 10;

constexpr int kCaptionWidthPx = 140;
constexpr int kValueBoxX = 155;
constexpr int kValueBoxWidthPx = 80;
constexpr int kGrooveX = 315;
constexpr int kEdgePx = 3;
constexpr int kFillInsetPx = 11;
constexpr int kHandleWidthPx = 10;
// A press this close beside the handle still grabs it (fingers are wide).
constexpr int kGrabMarginPx = 20;
// A release over the value box opens its keypad.
constexpr int kValueBoxLeft = 134;
constexpr int kValueBoxRight = 215;

// Shared pixmaps: value box, filled part, groove, handle.
constexpr int kPixmapValueBox = 4;
constexpr int kPixmapFilled = 5;
constexpr int kPixmapGroove = 6;
constexpr int kPixmapHandle = 7;

// Empty slots or null pixmaps are skipped, so missing artwork leaves a gap instead of being drawn.
void drawShared(QPainter &painter, const QRect &target, int index)
{
    if (gpPixmap[index] && !gpPixmap[index]->isNull())
        painter.drawPixmap(target, *gpPixmap[index]);
}

}  // namespace

Slider::Slider(int minimum, int maximum, int pageStep, int value, QWidget *parent, const QString &name)
    : QAbstractSlider(parent)
{
    setOrientation(Qt::Horizontal);
    // setup runs while pEditValue is still null, so the negative flag is set again once the field
    // exists.
    setup(minimum, maximum, pageStep, value, name);

    pBtnAdd = new ColorButton(QStringLiteral("+ 1"), this);
    pBtnAdd->resize(kStepButtonWidthPx, kStepButtonHeightPx);
    connect(pBtnAdd, &QPushButton::clicked, this, &Slider::Add);
    setButtonAutoRepeat(pBtnAdd);
    pBtnSub = new ColorButton(QStringLiteral("- 1"), this);
    pBtnSub->resize(kStepButtonWidthPx, kStepButtonHeightPx);
    connect(pBtnSub, &QPushButton::clicked, this, &Slider::Sub);
    setButtonAutoRepeat(pBtnSub);

    // Has no visible width: the slider paints the value itself; the field
    // only takes the keypad's digits.
    pEditValue = new Edit(kNumberFieldFlags, this, 1);
    pEditValue->setGeometry(0, 0, 0, kValueFieldHeightPx);
    pEditValue->negativeAllowed = minimum < 0;
    connect(pEditValue, &QLineEdit::textChanged, this, &Slider::SetText);
}

void Slider::setup(int minimum, int maximum, int pageStep, int value, const QString &name)
{
    setObjectName(name);
    setMinimum(minimum);
    setMaximum(maximum);
    if (pEditValue)
        pEditValue->negativeAllowed = minimum < 0;
    setPageStep(pageStep);
    setValue(value);
    // Reusing a slider also cancels any drag in progress.
    dragX = -1;
    dragY = -1;
}

void Slider::Add()
{
    // QAbstractSlider::setValue clamps to the range, so +1 at the maximum changes nothing.
    setValue(value() + 1);
}

void Slider::Sub()
{
    setValue(value() - 1);
}

void Slider::SetText(QString text)
{
    bool isNumber = false;
    const qlonglong typed = text.toLongLong(&isNumber);
    if (!isNumber) {
        // Non-numeric text, including an emptied field, gives 0, which setValue clamps into the
        // range; for a range of 10..50 that is 10.
        setValue(0);
        return;
    }
    // Many typed digits must end at the range's end, not wrap around.
    setValue(int(qBound<qlonglong>(std::numeric_limits<int>::min(), typed, std::numeric_limits<int>::max())));
}

void Slider::resizeEvent(QResizeEvent *event)
{
    const SliderGroove groove = sliderGroove(width());
    grooveLengthPx = groove.length;
    grooveOffsetPx = groove.offset;
    grooveSpanPx = groove.span;
    // Centres a 28-pixel band and lifts it by 6 pixels; a height of 60 gives y = 16 - 6 = 10.
    const int buttonY = (height() - kButtonCentringPx) / 2 - kButtonLiftPx;
    pBtnAdd->move(width() - kStepButtonWidthPx, buttonY);
    pBtnSub->move(kMinusButtonX, buttonY);
    QAbstractSlider::resizeEvent(event);
}

void Slider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::green);
    painter.setFont(QFont(QStringLiteral("SimHei"), kFontPointSize));

    // A long caption ("Location accuracy") takes a smaller face rather than
    // being cut at the value box; below the smallest it is elided.
    QFont captionFont = painter.font();
    // Lowers the point size one step at a time while the caption is wider than 140 pixels,
    // stopping at 10.
    while (captionFont.pointSize() > kSmallestCaptionPointSize
           && QFontMetrics(captionFont).horizontalAdvance(objectName()) > kCaptionWidthPx)
        captionFont.setPointSize(captionFont.pointSize() - 1);
    painter.save();
    painter.setFont(captionFont);
    // Eliding covers a caption that is still too wide at the smallest size.
    painter.drawText(QRect(0, 0, kCaptionWidthPx, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(captionFont).elidedText(objectName(), Qt::ElideRight, kCaptionWidthPx));
    painter.restore();

    const QRect valueBox(kValueBoxX, kEdgePx, kValueBoxWidthPx, height() - 2 * kEdgePx);
    drawShared(painter, valueBox, kPixmapValueBox);
    painter.drawText(valueBox, Qt::AlignCenter, QString::number(value()));

    drawShared(painter, QRect(kGrooveX, kEdgePx, grooveLengthPx, height() - 2 * kEdgePx), kPixmapGroove);
    // With a span of 300, a range of 0..100 and a value of 25, 75 pixels are filled.
    const int filled = sliderFillWidth(grooveSpanPx, value(), minimum(), maximum());
    drawShared(painter, QRect(kGrooveX + grooveOffsetPx, kFillInsetPx, filled, height() - 2 * kFillInsetPx),
               kPixmapFilled);

    // The handle's rectangle is stored as it is drawn, so presses are tested against where it last
    // appeared; before the first paint it is 0 wide at 0.
    handleXPx = kGrooveX + grooveOffsetPx + filled;
    handleYPx = kEdgePx;
    handleWidthPx = kHandleWidthPx;
    handleHeightPx = height() - 2 * kEdgePx;
    drawShared(painter, QRect(handleXPx, handleYPx, handleWidthPx, handleHeightPx), kPixmapHandle);
}

void Slider::mousePressEvent(QMouseEvent *event)
{
    const int x = event->pos().x();
    // The grab zone reaches 20 pixels past each side of the handle; a press anywhere else cancels
    // the drag.
    if (x >= handleXPx - kGrabMarginPx && x < handleXPx + handleWidthPx + kGrabMarginPx) {
        dragX = x;
        dragY = event->pos().y();
    } else {
        dragX = -1;
        dragY = -1;
    }
}

void Slider::mouseMoveEvent(QMouseEvent *event)
{
    if (dragX <= 0)
        return;
    // Movement since the last step point becomes steps: a span of 300, a range of 0..100 and dx 7
    // give int(7 / 300 * 100) = 2.
    const int steps = sliderDragSteps(event->pos().x() - dragX, grooveSpanPx, minimum(), maximum());
    if (steps == 0)
        return;
    setValue(value() + steps);
    // The reference point moves only when a step was taken, so moves too small for one step keep
    // adding up.
    dragX = event->pos().x();
    dragY = event->pos().y();
}

void Slider::mouseReleaseEvent(QMouseEvent *event)
{
    dragX = -1;
    dragY = -1;
    const int x = event->pos().x();
    // The edges at 134 and 215 are excluded.
    if (x > kValueBoxLeft && x < kValueBoxRight) {
        // The field has no size to be touched itself: hand it the touch, so
        // it becomes the current edit and opens its keypad.
        QFocusEvent focusIn(QEvent::FocusIn);
        // Focus arrives before the release, so the field is already current when it handles the
        // release.
        QApplication::sendEvent(pEditValue, &focusIn);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(pEditValue, &release);
    }
}
