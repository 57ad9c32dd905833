/*
 * Builds the zoom bar: a two-decimal value label, a button whose icon shows whether the slider is
 * folded away, and a slider whose position divided by the scale becomes value. Each slider move
 * updates the label, emits updateValue and restarts a single-shot timer. When the timer fires,
 * resetValue moves the slider back to its minimum. Owners can start the timer themselves with
 * startResetTimer. The slider's width and height are fitted to the bar each time it is shown.
 */
#include "widgets/controls/floatslider.h"

#include "widgets/widgetresources.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <cmath>

namespace {

constexpr int kToggleWidthPx = 25;
constexpr int kToggleHeightPx = 35;
constexpr int kSliderSideMarginPx = 20;
constexpr int kSliderMaximum = 100;
constexpr int kLayoutGapsPx = 10;
constexpr int kDecimals = 2;

const char kHideIcon[] = ":/hide.png";
const char kShowIcon[] = ":/show.png";

// The slider images are files beside the program, not compiled in.
const char kSliderSheet[] =
    "QSlider::groove:horizontal{border: 0px solid #bbb;}"
    "QSlider::sub-page:horizontal{border-image: url(\"./images/slideru.png\");background: rgb(90,49,255);"
    "border-radius: 2px;margin-top: 8px;margin-bottom: 8px;}"
    "QSlider::add-page:horizontal{border-image: url(\"./images/sliderd.png\");background: rgb(255,255,255);"
    "border: 0px solid #777;border-radius: 2px;margin-top: 9px;margin-bottom: 9px;}"
    "QSlider::handle:horizontal{border-image: url(\"./images/slidert.png\");background: rgb(193,204,208);"
    "width: 25px;border: 1px solid rgb(193,204,208);border-radius: 2px;margin-top: 1px;margin-bottom: 1px;}";

}  // namespace

FloatSlider::FloatSlider(QWidget *parent)
    : QWidget(parent)
{
    initWidgetResources();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    pLabValue = new QLabel(QStringLiteral("0.00"), this);
    pLabValue->setAlignment(Qt::AlignCenter);
    pLabValue->setStyleSheet(QStringLiteral("QLabel{outline:0px;border:none;font-size:25px;color:#00FF00;}"));
    layout->addWidget(pLabValue, 0, Qt::AlignCenter);

    pBtnToggle = new QPushButton(this);
    pBtnToggle->setFixedSize(kToggleWidthPx, kToggleHeightPx);
    pBtnToggle->setIconSize(pBtnToggle->size());
    setToggleIcon(QString::fromLatin1(kHideIcon));
    connect(pBtnToggle, &QPushButton::clicked, this, &FloatSlider::toggleSlider);
    layout->addWidget(pBtnToggle, 0, Qt::AlignCenter);

    // Set on the bar, so the slider created below takes its groove, page and handle images from
    // it.
    setStyleSheet(QString::fromLatin1(kSliderSheet));

    slider = new QSlider(Qt::Horizontal, this);
    // 0 to 100 until the owner sets its own range after the scale.
    slider->setRange(0, kSliderMaximum);
    slider->setContentsMargins(kSliderSideMarginPx, 0, kSliderSideMarginPx, 0);
    layout->addWidget(slider, 0, Qt::AlignCenter);
    layout->addStretch();
    connect(slider, &QSlider::valueChanged, this, &FloatSlider::updateLabel);

    pTimerReset = new QTimer(this);
    // Single-shot and restarted on each change, so it fires only 30 s after the last change.
    pTimerReset->setSingleShot(true);
    pTimerReset->setInterval(kResetAfterMs);
    connect(pTimerReset, &QTimer::timeout, this, &FloatSlider::resetValue);
}

float FloatSlider::effectiveScale() const
{
    // A scale of 0 would make every zoom infinite.
    if (scale == 0.0f) {
        qWarning("zoom bar: scale 0, using 1");
        return 1.0f;
    }
    return scale;
}

void FloatSlider::updateLabel(int intValue)
{
    // Example: scale 100 and position 150 give 1.50.
    value = float(intValue) / effectiveScale();
    pLabValue->setText(QString::number(value, 'f', kDecimals));
    pTimerReset->start();
    emit updateValue(value);
}

void FloatSlider::resetValue()
{
    // The minimum position in zoom units: with scale 100 and minimum 50 this is 0.50, and the
    // slider goes back to 50. If the slider actually moves, valueChanged runs updateLabel, which
    // emits updateValue and starts the timer again.
    const float minimumZoom = float(slider->minimum()) / effectiveScale();
    slider->setValue(static_cast<int>(std::floor(minimumZoom * effectiveScale())));
    pLabValue->setText(QString::number(minimumZoom, 'f', kDecimals));
    value = minimumZoom;
}

void FloatSlider::startResetTimer()
{
    pTimerReset->start();
}

void FloatSlider::toggleSlider()
{
    // isHidden, not isVisible: the bar itself may not be on screen yet.
    slider->setVisible(slider->isHidden());
    setToggleIcon(QString::fromLatin1(slider->isHidden() ? kShowIcon : kHideIcon));
}

void FloatSlider::setToggleIcon(const QString &path)
{
    // Scaled to the button's 25 by 35 px, ignoring the image's aspect ratio.
    const QPixmap pixmap =
        QPixmap(path).scaled(pBtnToggle->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    pBtnToggle->setIcon(QIcon(pixmap));
}

void FloatSlider::showEvent(QShowEvent *event)
{
    // The width left after the label, the button and 10 px of gaps, never negative: a 400 px bar
    // with a 60 px label gives 305 px. It is set before the base showEvent runs.
    const int sliderWidth = width() - pLabValue->width() - pBtnToggle->width() - kLayoutGapsPx;
    slider->setFixedWidth(qMax(0, sliderWidth));
    slider->setFixedHeight(height());
    QWidget::showEvent(event);
}
