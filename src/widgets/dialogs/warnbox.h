#pragma once

#include <QDialog>
#include <QString>

class QPushButton;

// The modal warning box every screen uses: one message, one red close
// button. exec() returns 0 when the operator closes it.
class Warnbox : public QDialog
{
    Q_OBJECT
    // Read by name where the widget library is not linked (a test's probe
    // inside the program).
    Q_PROPERTY(QString text READ text)
public:
    explicit Warnbox(QWidget *parent = nullptr);

    // Shown at the next repaint; no repaint is requested.
    void setText(const QString &text);
    QString text() const { return message; }

    // Asks the modal-box seam first, so unattended runs and tests get an
    // answer without blocking.
    int exec() override;

public slots:
    virtual void acceptDialog();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString message;
    QPushButton *pBtnClose = nullptr;
};
