#pragma once

#include <QLineEdit>
#include <QPointer>

class NumberKeyPad;
class QIntValidator;

// Bits of the flag set an Edit is made with.
enum EditFlags : int {
    EditFlagIntValidator = 1,  // integer validator installed
    EditFlagCharKeyboard = 2,  // uses the shared keyboard instead of an own keypad
    EditFlagText = 4,          // passed by text and login fields; changes nothing
    // The keypad opens in the parent's parent (the parent's offset added),
    // for fields inside a small container of a larger screen.
    EditFlagHostIsGrandparent = 8,
    // The same one level further up (fields nested two containers deep).
    EditFlagHostIsGreatGrandparent = 16,
};

// The panel has no keyboard: every editable field is an Edit. Touching it
// makes it the current edit and opens its keypad beside it; the keypad's
// keys reach the field through appendKey and eraseKey.
class Edit : public QLineEdit
{
    Q_OBJECT
public:
    // borderStyle: every caller passes 1; it has no lasting effect.
    Edit(int flags, QWidget *parent, int borderStyle = 1);
    ~Edit() override;

    int editFlags() const { return flags; }

    // First character of key (Latin-1): the new text with replace, else
    // appended. The cursor goes to the end.
    virtual void appendKey(const QString &key, bool replace);
    // Drops the last character; *emptied is set when the text became empty.
    virtual void eraseKey(bool *emptied);
    // The keypad's sign key: a leading minus put in front or taken away.
    virtual void toggleSign();

    void setIntValue(int value);
    int intValue() const;  // 0 when the text is not a number

    // The numeric keypad last opened for this field (lives in its host).
    QPointer<NumberKeyPad> keypad;
    // Text clamp range; -1 in either means no clamp.
    int minimum = -1;
    int maximum = -1;
    // The text "0" passes the clamp (a number box that allows zero).
    bool zeroAllowed = false;
    // Set while this field's own keypad is made and the field kept its focus.
    int ownKeypadMade = 0;
    // Hardware digits go straight into the text (login and password fields).
    bool loginMode = false;
    // The field's range reaches below zero: its keypad has a sign key.
    bool negativeAllowed = false;

signals:
    void sig_Dot();
    void sig_keyPress(int keyNum);  // hardware digit 0 to 9, Backspace -1
    void focusOut();

public slots:
    void SlotRange(QString text);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void takeTouchFocus();
    void handleFocusIn();
    void handleFocusOut();
    void openKeypad();
    QWidget *keypadHost(QPoint *offset) const;

    int flags = 0;
    QIntValidator *pIntValidator = nullptr;
};
