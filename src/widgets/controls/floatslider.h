#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;

// The zoom bar of the main screen: a value label, a button that folds the
// bar away and back, and a slider whose position divided by the scale is
// the zoom. 30 s after the last change it falls back to its minimum.
class FloatSlider : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kResetAfterMs = 30000;

    explicit FloatSlider(QWidget *parent = nullptr);

    // The owner sets the scale first, then the slider's range.
    QSlider *slider = nullptr;
    float value = 1.0f;
    float scale = 1.0f;

    QLabel *valueLabel() const { return pLabValue; }
    QPushButton *toggleButton() const { return pBtnToggle; }
    QTimer *resetTimer() const { return pTimerReset; }

public slots:
    // Back to the slider's minimum.
    void resetValue();
    void startResetTimer();

signals:
    void updateValue(float value);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void updateLabel(int intValue);

private:
    void toggleSlider();
    void setToggleIcon(const QString &path);
    float effectiveScale() const;

    QLabel *pLabValue = nullptr;
    QPushButton *pBtnToggle = nullptr;
    QTimer *pTimerReset = nullptr;
};
