/*
 * Runs ioboard-sim as a child and turns its standard output into a list of log lines that the
 * query methods scan. collect() splits arriving bytes on newlines and keeps an unfinished tail in
 * partial; start() clears both, then waits for a DEVICE line. Every query relies on the layout
 * "stamp space tag space text". hasTag checks the tag right after the stamp, and the text begins
 * two characters past the stamp plus the tag.
 */
#include "boardsimprocess.h"

#include "buildslowdown.h"
#include "workdir.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kStartTimeoutMs = kHangWaitMs;
constexpr int kWriteTimeoutMs = 5000;
constexpr int kRequestHexChars = 17;  // "5F 02 00 00 61 F5"
constexpr int kStampChars = 23;       // "2024-05-02 10:11:12.345"
const QString kSetOutputsHead = QStringLiteral("5F 01");

}  // namespace

BoardSimProcess::BoardSimProcess()
{
    // The simulator's errors go straight to the test's own error output; only standard output is
    // collected.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { collect(); });
}

BoardSimProcess::~BoardSimProcess()
{
    process.stop();
    for (const int fd : heldTerminals)
        ::close(fd);
}

bool BoardSimProcess::start(const QStringList &arguments)
{
    process.stop();
    logLines.clear();
    partial.clear();
    process.start(QDir(binDir()).filePath(QStringLiteral("ioboard-sim")), arguments);
    if (!process.waitForStarted(kStartTimeoutMs))
        return false;
    // Stops waiting early when the simulator exits before naming its device. The second isEmpty
    // check makes that case, and a timeout, return false.
    if (!QTest::qWaitFor([this] { return !devicePath().isEmpty() || !process.running(); }, kStartTimeoutMs)
        || devicePath().isEmpty())
        return false;
    // Only a started simulator's terminal is held. Each start adds one more descriptor, and the
    // destructor closes all of them.
    holdTerminal();
    return true;
}

void BoardSimProcess::holdTerminal()
{
    // Opened before any monitor is given the device, so a monitor's
    // exclusive mode cannot keep us out. Nothing is read or set through it.
    const QByteArray terminal = QFile::encodeName(QFileInfo(devicePath()).canonicalFilePath());
    const int fd = terminal.isEmpty() ? -1 : ::open(terminal.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        heldTerminals.push_back(fd);
}

void BoardSimProcess::command(const QByteArray &text)
{
    process.write(text + '\n');
    // On its way at once: a test that drives the cycle step itself waits for
    // the board without running the event loop.
    process.waitForBytesWritten(kWriteTimeoutMs);
}

QString BoardSimProcess::devicePath() const
{
    const QStringList found = tagged(QStringLiteral("DEVICE"));
    return found.isEmpty() ? QString() : found.first();
}

bool BoardSimProcess::hasTag(const QString &line, const QString &tag)
{
    // "yyyy-MM-dd hh:mm:ss.zzz TAG text"
    return line.midRef(kStampChars + 1, tag.size()) == tag && line.size() > kStampChars + 1 + tag.size()
           && line.at(kStampChars + 1 + tag.size()) == QLatin1Char(' ');
}

QStringList BoardSimProcess::tagged(const QString &tag) const
{
    QStringList found;
    for (const QString &line : logLines) {
        if (hasTag(line, tag))
            found << line.mid(kStampChars + tag.size() + 2);
    }
    return found;
}

int BoardSimProcess::indexOf(const QString &tag, const QString &text, int from) const
{
    // A negative from starts at the first line.
    for (int i = std::max(0, from); i < logLines.size(); ++i) {
        const QString &line = logLines.at(i);
        if (hasTag(line, tag) && line.indexOf(text, kStampChars + tag.size() + 2) >= 0)
            return i;
    }
    return -1;
}

int BoardSimProcess::countBetween(const QString &tag, int after, int before) const
{
    int n = 0;
    // Both bounds are exclusive: the scan starts at after + 1, so an after of -1 scans from the
    // first line, and before is capped at the line count.
    for (int i = std::max(0, after + 1); i < std::min(before, static_cast<int>(logLines.size())); ++i) {
        if (hasTag(logLines.at(i), tag))
            ++n;
    }
    return n;
}

QDateTime BoardSimProcess::stamp(int index) const
{
    if (index < 0 || index >= logLines.size())
        return QDateTime();
    // An index out of range, or a line whose start does not parse, gives an invalid QDateTime.
    return QDateTime::fromString(logLines.at(index).left(kStampChars), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

int BoardSimProcess::count(const QString &tag, const QString &text) const
{
    int n = 0;
    for (const QString &line : tagged(tag)) {
        if (line.contains(text))
            ++n;
    }
    return n;
}

QStringList BoardSimProcess::frames() const
{
    QStringList hex;
    for (const QString &rx : tagged(QStringLiteral("RX")))
        hex << rx.left(kRequestHexChars);
    return hex;
}

QStringList BoardSimProcess::requests() const
{
    QStringList passes;
    for (const QString &frame : frames()) {
        if (!frame.startsWith(kSetOutputsHead))
            passes << frame;
    }
    return passes;
}

void BoardSimProcess::collect()
{
    partial += process.readAllStandardOutput();
    int end = 0;
    while ((end = partial.indexOf('\n')) >= 0) {
        logLines << QString::fromUtf8(partial.left(end));
        // A line without its newline yet stays in partial until more output arrives.
        partial.remove(0, end + 1);
    }
}
