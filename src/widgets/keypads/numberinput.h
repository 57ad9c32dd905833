#pragma once

#include <QWidget>

class QButtonGroup;

// A shared numeric pad that is kept but never shown; number fields use its
// eraseAll when they open their own keypad.
class NumberInput : public QWidget
{
    Q_OBJECT
public:
    explicit NumberInput(QWidget *parent = nullptr);
    ~NumberInput() override;

    bool firstKey() const { return firstKeyFlag; }

public slots:
    // Empties the current edit and arms the first-key flag.
    void eraseAll();
    // Nothing to hide; screens call it beside NumCharInput::HideUpdate.
    void HideUpdate() {}

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *) override {}

private:
    QButtonGroup *pKeyGroup = nullptr;
    bool firstKeyFlag = true;
};

// The NumberInput singleton; cleared when it is destroyed.
extern NumberInput *gpNumberInput;
