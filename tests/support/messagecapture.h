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

private:
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message);

    QtMessageHandler previous;
};
