#pragma once

#include <QWidget>

class ColorButton;
class QButtonGroup;

// The shared on-screen keyboard of text fields: digits, letters and a
// punctuation layout. It types into the current edit's text directly.
class NumCharInput : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidthPx = 785;
    static constexpr int kHeightPx = 295;
    static constexpr int kCharacterKeys = 37;

    enum class Layout { SmallLetters, Capitals, Punctuation };

    explicit NumCharInput(QWidget *parent = nullptr);
    ~NumCharInput() override;

    Layout keyLayout() const { return currentLayout; }
    // The character key with group id `id` (0 to 36), or null.
    ColorButton *characterKey(int id) const;
    ColorButton *symbolKey() const { return pBtnSymbol; }
    ColorButton *shiftKey() const { return pBtnShift; }
    ColorButton *backspaceKey() const { return pBtnBackspace; }
    ColorButton *okKey() const { return pBtnOk; }

public slots:
    void setContent(int id);
    void eraseContent();
    // Hides the keyboard when it is shown and repaints what was beneath.
    void HideUpdate();
    void SlotCap();
    void SlotChgChar_Punc();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Presses on the keyboard's ground stop here, not in what lies beneath.
    void mousePressEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *) override {}

private:
    void applyLayout(Layout layout);

    QButtonGroup *pKeyGroup = nullptr;
    ColorButton *pBtnSymbol = nullptr;
    ColorButton *pBtnShift = nullptr;
    ColorButton *pBtnBackspace = nullptr;
    ColorButton *pBtnOk = nullptr;
    Layout currentLayout = Layout::SmallLetters;
};

// The NumCharInput singleton; cleared when it is destroyed.
extern NumCharInput *gpNumCharInput;
