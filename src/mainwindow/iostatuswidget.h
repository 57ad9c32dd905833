#pragma once

#include <QList>
#include <QPushButton>
#include <QWidget>

class ControlPort;
class QTimer;

// One lamp of the status bar: green when on, red when off, grey while the
// IO board is not connected (its state is then unknown). It never looks
// pressed and never emits clicked.
class IOWidget_Item : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int kSizePx = 60;

    IOWidget_Item(int index, bool isInput, QWidget *parent);

    bool isOn() const { return on; }
    bool isInputLamp() const { return input; }
    int ioIndex() const { return index; }
    // Repaints only on a change.
    void setOn(bool state);
    void setKnown(bool known);
    bool isKnown() const { return known; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool on = false;
    bool input;
    int index;
    bool known = true;
};

// The lamp row: inputs 1..10 and outputs 1..10 of the IO board. Inputs show
// their active level as the cycle step last evaluated it, outputs the bit
// that goes to the board. Inputs 1..5 and outputs 1..5 are shown; outputs
// 6..10 too in product-NG pulse mode, where they carry the ROI alarms.
class IOStatusWidget_2 : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLamps = 10;
    static constexpr int kShownLamps = 5;
    static constexpr int kFirstRefreshMs = 1;
    static constexpr int kRefreshMs = 20;

    IOStatusWidget_2(ControlPort *link, QWidget *parent);

    const QList<IOWidget_Item *> &inputLamps() const { return inputs; }
    const QList<IOWidget_Item *> &outputLamps() const { return outputs; }

public slots:
    // Every lamp from the IO link.
    void UpdateStatus();
    // Lamps go grey while the link is down.
    void setLinkOpen(bool open);

private:
    void onRefreshTimer();

    ControlPort *const link;
    QList<IOWidget_Item *> inputs;
    QList<IOWidget_Item *> outputs;
    QTimer *refreshTimer = nullptr;
};
