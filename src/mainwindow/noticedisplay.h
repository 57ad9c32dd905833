#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class QWidget;
class Warnbox;

// Shows the operator notices (OperatorNotices) one after another in a
// warning box that blocks nothing: the cycle, the IO link and Modbus run on
// while it is up, and the next notice follows when the operator closes it.
// Notices posted before the window runs wait for the event loop.
class NoticeDisplay : public QObject
{
    Q_OBJECT
public:
    explicit NoticeDisplay(QObject *parent = nullptr);
    ~NoticeDisplay() override;

    // The box, for tests and screenshots; null before the first notice.
    Warnbox *box() const { return shownBox.get(); }
    QStringList waiting() const { return queue; }

private:
    void collect();
    void showNext();

    std::unique_ptr<Warnbox> shownBox;
    QStringList queue;
};
