#pragma once

#include "widgets/dates/rollermodel.h"

#include <QWidget>

class QPropertyAnimation;

// One drum roller of the time picker: a column of numbers the operator drags
// or wheels; on release it snaps to the nearest number and eases back to
// rest. Touch only: there is no keyboard entry.
class RollingBoxY : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int deviation READ readDeviation WRITE setDeviation)
public:
    enum Mode { Hours = 0, Minutes = 1, Seconds = 2 };

    static constexpr int kSnapAnimationMs = 300;

    // Starts at the current local time's hour, minute or second (by mode).
    RollingBoxY(int mode, int minimum, int maximum, QWidget *parent = nullptr);

    int mode() const { return rollerMode; }
    int minimum() const { return model.minimum(); }
    int maximum() const { return model.maximum(); }
    bool isDragging() const { return model.isDragging(); }

    // Clamped into the range; stops a running snap and announces nothing.
    void setValue(int value);

    int readDeviation() const { return model.deviation(); }
    void setDeviation(int deviationPx);

    QPropertyAnimation *snapAnimation() const { return animation; }

public slots:
    int readValue() const { return model.value(); }

signals:
    // Every snap that ends inside the range, also when the value stayed.
    void currentValueChanged(int value);
    // Every drag move: the deviation in fifths of the height.
    void deviationChange(float deviation);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void finishSnap(RollerModel::Snap snap);
    QString unit() const;

    int rollerMode;
    // Follows the widget's height at every event, so the arithmetic also
    // holds for a roller resized while hidden.
    RollerModel model;
    QPropertyAnimation *animation = nullptr;
};
