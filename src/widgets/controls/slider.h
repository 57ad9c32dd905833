#pragma once

#include <QAbstractSlider>

class ColorButton;
class Edit;

// The self-painted integer slider of the camera settings: caption (the
// object name), value box that opens the numeric keypad, a pixmap groove
// with a draggable handle, and -1 / +1 buttons.
class Slider : public QAbstractSlider
{
    Q_OBJECT
public:
    Slider(int minimum, int maximum, int pageStep, int value, QWidget *parent, const QString &name);

    // Re-ranges a slider that is reused for another parameter.
    void setup(int minimum, int maximum, int pageStep, int value, const QString &name);

    Edit *valueField() const { return pEditValue; }
    int grooveSpan() const { return grooveSpanPx; }
    int handleX() const { return handleXPx; }
    int handleWidth() const { return handleWidthPx; }

public slots:
    void Add();
    void Sub();
    // The value typed into the value field (0 when it is not a number).
    void SetText(QString text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ColorButton *pBtnAdd = nullptr;
    ColorButton *pBtnSub = nullptr;
    Edit *pEditValue = nullptr;
    int grooveLengthPx = 0;
    int grooveOffsetPx = 0;
    int grooveSpanPx = 0;
    int handleXPx = 0;
    int handleYPx = 0;
    int handleWidthPx = 0;
    int handleHeightPx = 0;
    int dragX = -1;
    int dragY = -1;
};
