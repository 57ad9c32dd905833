/*
 * Installs its own Qt message handler for as long as the object lives, appends each message with
 * its type to one process-wide list, and puts the previous handler back on destruction. All state
 * is file-level, so the constructor empties whatever an earlier capture left. stallOnce and
 * holdOnce arm a one-shot text: the first message containing it either sleeps its thread or parks
 * it on a condition variable until letGo or the destructor wakes it. Readers copy the list under
 * the same mutex.
 */
#include "messagecapture.h"

#include <QPair>
#include <QVector>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
// The handler runs on whichever thread logs, so every read and write of the state below takes this
// one mutex.
std::mutex captureMutex;
QVector<QPair<QtMsgType, QString>> captured;
// A message to stall the thread that logs it: for stallMs, or until let go
// (stallMs < 0).
QString stallText;
int stallMs = 0;
bool held = false;
bool letGoNow = false;
std::condition_variable holdEnds;
constexpr int kUntilLetGo = -1;
}  // namespace

MessageCapture::MessageCapture()
{
    std::lock_guard<std::mutex> lock(captureMutex);
    captured.clear();
    stallText.clear();
    previous = qInstallMessageHandler(&MessageCapture::handler);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(previous);
    std::lock_guard<std::mutex> lock(captureMutex);
    stallText.clear();
    // Set after the old handler is back, so a thread still parked in handler wakes and returns;
    // holdOnce clears it again for the next hold.
    letGoNow = true;
    holdEnds.notify_all();
}

void MessageCapture::stallOnce(const QString &text, int ms)
{
    std::lock_guard<std::mutex> lock(captureMutex);
    stallText = text;
    stallMs = ms;
}

void MessageCapture::holdOnce(const QString &text)
{
    std::lock_guard<std::mutex> lock(captureMutex);
    stallText = text;
    stallMs = kUntilLetGo;
    // Cleared here so that a letGo from an earlier hold does not release this one at once.
    letGoNow = false;
}

bool MessageCapture::holding() const
{
    std::lock_guard<std::mutex> lock(captureMutex);
    return held;
}

void MessageCapture::letGo()
{
    std::lock_guard<std::mutex> lock(captureMutex);
    letGoNow = true;
    holdEnds.notify_all();
}

void MessageCapture::handler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    int stall = 0;
    {
        std::unique_lock<std::mutex> lock(captureMutex);
        captured.append({type, message});
        if (stallText.isEmpty() || !message.contains(stallText))
            return;
        // Disarmed before stalling, so only the first matching message is delayed; later ones are
        // just recorded.
        stallText.clear();
        stall = stallMs;
        if (stall == kUntilLetGo) {
            held = true;
            // The wait gives the mutex up while parked, so other threads keep logging into the
            // list and holding() and letGo can run.
            holdEnds.wait(lock, [] { return letGoNow; });
            held = false;
            return;
        }
    }
    // Sleeps with the lock released; zero or a negative value other than kUntilLetGo means no
    // delay.
    if (stall > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(stall));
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

// Works on the copy from all(), so no lock is held while matching; with messages "a b" and "b",
// count("b") is 2.
int MessageCapture::count(const QString &text) const
{
    int found = 0;
    for (const QString &m : all()) {
        if (m.contains(text))
            ++found;
    }
    return found;
}

bool MessageCapture::contains(const QString &text) const
{
    for (const QString &m : all()) {
        if (m.contains(text))
            return true;
    }
    return false;
}
