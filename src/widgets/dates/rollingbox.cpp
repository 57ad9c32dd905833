/*
 * Drives one drum roller from mouse and wheel input through a RollerModel, which holds the value
 * and the drawn deviation. Each handler first copies the widget's current height into the model,
 * then lets the model press, move, release or wheel. finishSnap repaints and, when the model
 * returns a starting deviation, announces the value and animates the "deviation" property from
 * there back to 0. Each animation frame reaches the model through setDeviation. setValue and a new
 * press stop a running snap, so that its later frames cannot overwrite the model's offset.
 */
#include "widgets/dates/rollingbox.h"

#include "widgets/dates/pickertexts.h"
#include "widgets/widgetresources.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTime>
#include <QWheelEvent>

namespace {

constexpr int kFontPointSize = 12;
constexpr int kGuidePenWidthPx = 2;
const QColor kGuideColour(70, 144, 249);

// Any mode other than Hours or Minutes reads the seconds.
int currentTimePart(int mode)
{
    const QTime now = QTime::currentTime();
    switch (mode) {
    case RollingBoxY::Hours:
        return now.hour();
    case RollingBoxY::Minutes:
        return now.minute();
    default:
        return now.second();
    }
}

}  // namespace

RollingBoxY::RollingBoxY(int mode, int minimum, int maximum, QWidget *parent)
    : QWidget(parent), rollerMode(mode), model(minimum, maximum, currentTimePart(mode))
{
    initWidgetResources();
    setStyleSheet(QStringLiteral("background-color: white;"));
    // The animation writes the "deviation" Q_PROPERTY, so each frame calls setDeviation. Being
    // parented to this widget, it is deleted with it.
    animation = new QPropertyAnimation(this, "deviation", this);
    animation->setDuration(kSnapAnimationMs);
    animation->setEasingCurve(QEasingCurve::OutQuad);
}

void RollingBoxY::setValue(int value)
{
    animation->stop();
    model.setValue(value);
    update();
}

void RollingBoxY::setDeviation(int deviationPx)
{
    model.setDeviation(deviationPx);
    update();
}

void RollingBoxY::mousePressEvent(QMouseEvent *event)
{
    // Stops a running snap first; otherwise its remaining frames would keep writing the deviation
    // during the new drag.
    animation->stop();
    model.setHeight(height());
    model.press(event->pos().y());
}

void RollingBoxY::mouseMoveEvent(QMouseEvent *event)
{
    model.setHeight(height());
    // A move held at a bound is neither reported nor repainted.
    if (!model.move(event->pos().y()))
        return;
    emit deviationChange(model.deviationRatio());
    update();
}

void RollingBoxY::mouseReleaseEvent(QMouseEvent *)
{
    // With no drag going on there is nothing to snap, so even the repaint is skipped.
    if (!model.isDragging())
        return;
    model.setHeight(height());
    finishSnap(model.release());
}

void RollingBoxY::wheelEvent(QWheelEvent *event)
{
    model.setHeight(height());
    finishSnap(model.wheel(event->angleDelta().y()));
}

void RollingBoxY::finishSnap(RollerModel::Snap snap)
{
    // Repaints in both cases, because without a snap the model has already put the drawing at
    // rest.
    update();
    if (!snap)
        return;
    // Emitted even when the snap leaves the value unchanged.
    emit currentValueChanged(model.value());
    animation->setStartValue(*snap);
    animation->setEndValue(0);
    animation->start();
}

QString RollingBoxY::unit() const
{
    switch (rollerMode) {
    case Hours:
        return pickerText(PickerText::HourUnit);
    case Minutes:
        return pickerText(PickerText::MinuteUnit);
    default:
        return pickerText(PickerText::SecondUnit);
    }
}

void RollingBoxY::paintEvent(QPaintEvent *)
{
    model.setHeight(height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The text boxes and guide lines end one pixel short of the widget's width.
    const int w = width() - 1;
    painter.setFont(QFont(QStringLiteral("SimHei"), kFontPointSize));
    const QString suffix = unit();
    for (const RollerModel::Number &number : model.visibleNumbers()) {
        QColor ink(Qt::black);
        ink.setAlpha(number.alpha);
        painter.setPen(ink);
        painter.drawText(QRect(0, number.boxTopPx, w, number.boxHeightPx), Qt::AlignCenter,
                         QString::number(number.value) + suffix);
    }
    // The guide lines are drawn after the numbers, so they lie over the text.
    painter.setPen(QPen(kGuideColour, kGuidePenWidthPx, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(0, model.guideLineTopY(), w, model.guideLineTopY());
    painter.drawLine(0, model.guideLineBottomY(), w, model.guideLineBottomY());
}
