#pragma once

#include <QComboBox>
#include <QFont>

class QListView;

// A combo box for the touch screen: never takes the keyboard focus,
// ignores the mouse wheel (a stray swipe must not change a setting) and
// reports every press before its popup opens.
class ComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent = nullptr);

    void setComboFont(const QFont &font);

signals:
    void clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QListView *pListView = nullptr;
};

// The shared flat white combo look, popup rows itemHeight pixels high.
void applyComboBoxStyle(QComboBox *combo, int itemHeight);
QString comboBoxStyleSheet(int itemHeight);
