#pragma once

#include "widgets/controls/edit.h"

#include <QWidget>

class ColorButton;
class EditBox;
class QHBoxLayout;
class QLabel;

// The number field of an EditBox. Keypad digits change the box's value,
// not the text; the text is only the box's display.
class EditParam : public Edit
{
    Q_OBJECT
public:
    static constexpr int kUnitCharWidthPx = 16;

    EditParam(int flags, const QString &unit, EditBox *owner);

    void appendKey(const QString &key, bool replace) override;
    void eraseKey(bool *emptied) override;

    QLabel *unitLabel() const { return pLabUnit; }

public slots:
    // Keeps the unit just right of the centred number.
    void ChangeLabelP(QString text);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    EditBox *owner = nullptr;
    QLabel *pLabUnit = nullptr;
    int unitLabelX = 0;
};

// The labelled integer box of the settings pages: caption, -5 and -1, the
// number field, +1 and +5. The value is the box's truth; the field shows it
// (display mode 2 shows value / divisor as a decimal).
class EditBox : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kind = 4;

    EditBox(int minimum, int maximum, QWidget *parent, const QString &label, const QString &unit,
            int displayMode = 0, int divisor = 1);

    int value() const { return boxValue; }
    void setValue(int value);
    void setText(const QString &text);
    void setRange(int minimum, int maximum);
    void setZeroAllowed(bool allowed);

    int minimum() const { return minimumValue; }
    int maximum() const { return maximumValue; }
    bool zeroAllowed() const { return allowZero; }
    int divisor() const { return valueDivisor; }
    int displayMode() const { return mode; }
    EditParam *field() const { return pEditParam; }

    // A digit typed on a keypad: replaces the value when it starts a new
    // entry, else appends. Backspace drops the last digit.
    void typeDigit(int digit, bool replace);
    void eraseDigit();

public slots:
    void AddOne();
    void SubOne();
    void AddFive();
    void SubFive();
    // Hardware digit 0 to 9 from the field, or a negative number for
    // Backspace.
    void keyBoardValue(int keyNum);
    // Clamps the value, rewrites the field and reports the value.
    void CheckRange();

signals:
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent *) override {}
    void showEvent(QShowEvent *event) override;

private:
    void step(int delta);
    void applyFieldRange();
    void showCaption(const QString &text);
    void fitCaption();
    void matchNeighbourCaptions();

    EditParam *pEditParam = nullptr;
    ColorButton *pBtnAddOne = nullptr;
    ColorButton *pBtnSubOne = nullptr;
    ColorButton *pBtnAddFive = nullptr;
    ColorButton *pBtnSubFive = nullptr;
    QLabel *pLabCaption = nullptr;
    QHBoxLayout *pLayout = nullptr;
    int minimumValue = 0;
    int maximumValue = 0;
    int boxValue = 0;
    bool allowZero = false;
    int valueDivisor = 1;
    int mode = 0;
    QString caption;
    // The face the caption fits in on its own, and the largest its
    // neighbours allow (0: no limit), in pixels.
    int captionFittedPx = 0;
    int captionCeilingPx = 0;
    // The number as typed since the keypad opened, before clamping: typing
    // 1, 0, 0 into a box whose minimum is 30 must give 100, not 3000.
    int typedValue = 0;
};
