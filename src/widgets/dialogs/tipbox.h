#pragma once

#include <QDialog>
#include <QString>

// The modal prompt box every screen uses. buttons: 0 no button (closed by
// the program), 2 cancel and OK, any other value OK only. exec() returns 1
// for OK and 0 for cancel or any other way of closing.
class tipbox : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kDefaultWidthPx = 600;
    static constexpr int kDefaultHeightPx = 420;

    explicit tipbox(int buttons, QWidget *parent = nullptr, int width = kDefaultWidthPx,
                    int height = kDefaultHeightPx);

    // Shown at the next repaint; no repaint is requested.
    void setText(const QString &text);
    QString text() const { return message; }

    // Asks the modal-box seam first, so unattended runs and tests get an
    // answer without blocking.
    int exec() override;

public slots:
    virtual void acceptDialog();
    virtual void rejectDialog();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString message;
};
