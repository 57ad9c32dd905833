#include "messagecapture.h"

#include <QPair>
#include <QVector>

#include <mutex>

namespace {
std::mutex captureMutex;
QVector<QPair<QtMsgType, QString>> captured;
}  // namespace

MessageCapture::MessageCapture()
{
    std::lock_guard<std::mutex> lock(captureMutex);
    captured.clear();
    previous = qInstallMessageHandler(&MessageCapture::handler);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(previous);
}

void MessageCapture::handler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    std::lock_guard<std::mutex> lock(captureMutex);
    captured.append({type, message});
}

QStringList MessageCapture::all() const
{
    std::lock_guard<std::mutex> lock(captureMutex);
    QStringList out;
    for (const auto &m : captured)
        out << m.second;
    return out;
}

QStringList MessageCapture::ofType(QtMsgType type) const
{
    std::lock_guard<std::mutex> lock(captureMutex);
    QStringList out;
    for (const auto &m : captured) {
        if (m.first == type)
            out << m.second;
    }
    return out;
}

bool MessageCapture::contains(const QString &text) const
{
    for (const QString &m : all()) {
        if (m.contains(text))
            return true;
    }
    return false;
}
