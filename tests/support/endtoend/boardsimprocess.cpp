#include "boardsimprocess.h"

#include "workdir.h"

#include <QDir>
#include <QTest>

namespace {

constexpr int kStartTimeoutMs = 20000;
constexpr int kRequestHexChars = 17;  // "5F 02 00 00 61 F5"
const QString kSetOutputsHead = QStringLiteral("5F 01");

}  // namespace

BoardSimProcess::BoardSimProcess()
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { collect(); });
}

bool BoardSimProcess::start(const QStringList &arguments)
{
    process.stop();
    logLines.clear();
    partial.clear();
    process.start(QDir(binDir()).filePath(QStringLiteral("ioboard-sim")), arguments);
    if (!process.waitForStarted(kStartTimeoutMs))
        return false;
    return QTest::qWaitFor([this] { return !devicePath().isEmpty() || !process.running(); }, kStartTimeoutMs)
           && !devicePath().isEmpty();
}

void BoardSimProcess::command(const QByteArray &text)
{
    process.write(text + '\n');
}

QString BoardSimProcess::devicePath() const
{
    const QStringList found = tagged(QStringLiteral("DEVICE"));
    return found.isEmpty() ? QString() : found.first();
}

QStringList BoardSimProcess::tagged(const QString &tag) const
{
    QStringList found;
    for (const QString &line : logLines) {
        // "yyyy-MM-dd hh:mm:ss.zzz TAG text"
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() > 3 && parts.at(2) == tag)
            found << parts.mid(3).join(QLatin1Char(' '));
    }
    return found;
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
        partial.remove(0, end + 1);
    }
}
