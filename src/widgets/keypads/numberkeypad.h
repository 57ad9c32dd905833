#pragma once

#include <QPointer>
#include <QWidget>

class ColorButton;
class Edit;
class QButtonGroup;

// The numeric keypad a number field makes for itself and opens beside it.
// Keys go to the field's own appendKey / eraseKey, so a number box can turn
// digits into its value.
class NumberKeyPad : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidthPx = 427;
    static constexpr int kHeightPx = 230;
    // With the sign key, a fourth row below the other three.
    static constexpr int kSignRowHeightPx = 76;

    // target is also the parent until the field moves the pad to its host.
    explicit NumberKeyPad(Edit *target);

    // The next key replaces the field's content.
    bool firstKey = true;
    // The field the keys go to (null for the stand-in pad of step one).
    QPointer<Edit> target;

    // The sign key, for a field whose range reaches below zero; the pad
    // grows by a row while it is shown.
    void showSignKey(bool shown);
    ColorButton *signKey() const { return pBtnSign; }

public slots:
    void setContent(int id);
    void eraseContent();
    void HideUpdate();
    void toggleSign();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QButtonGroup *pKeyGroup = nullptr;
    ColorButton *pBtnOk = nullptr;
    ColorButton *pBtnBackspace = nullptr;
    ColorButton *pBtnSign = nullptr;
};

// The numeric keypad opened last; its field sets and clears it.
extern QPointer<NumberKeyPad> gpNumKeyPad;

// Makes the shared keypads that do not exist (the NumberInput first, then
// the keyboard) and, when no numeric keypad is open, puts a hidden stand-in
// pad without field in gpNumKeyPad, so that hardware digits typed into a
// number box replace its value first.
void ensureKeypads();
