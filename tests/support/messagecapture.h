#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every Qt message while it lives (all threads), so a test can
// check what was logged.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QStringList all() const;
    QStringList ofType(QtMsgType type) const;
    bool contains(const QString &text) const;  // any message containing text
    int count(const QString &text) const;      // messages containing text

    // The next message containing `text` keeps the thread that logs it for
    // `ms`, as a log write to a disk that does not answer would.
    void stallOnce(const QString &text, int ms);
    // The same, until letGo(): the thread is held while holding() says so.
    // The capture lets a held thread go when it ends.
    void holdOnce(const QString &text);
    bool holding() const;
    void letGo();

private:
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message);

    QtMessageHandler previous;
};
