/*
 * Gathers the host's processor id and board serial. The processor id comes from CPUID leaf 1 on
 * x86 and otherwise from a cpuinfo Serial line; the board serial is a file's first line, trimmed.
 * read() returns a copy of the test seam's sources, taken under the seam's mutex, when they are
 * set, and otherwise reads both live.
 */
#include "hostidentity.h"

#include <QFile>
#include <QRegularExpression>

#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace HostIdentity {
namespace {

std::mutex &seamMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<Sources> &seam()
{
    static std::optional<Sources> sources;
    return sources;
}

QString firstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll().split('\n').value(0)).trimmed();
}

}  // namespace

QString cpuInfoSerial(const QString &path)
{
    // Files under /proc report a size of 0: read to the end, not by size.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    static const QRegularExpression serialLine(QStringLiteral("^Serial\\s*:\\s*(\\S.*)$"));
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QRegularExpressionMatch m = serialLine.match(QString::fromUtf8(line).trimmed());
        if (m.hasMatch())
            return m.captured(1).trimmed();
    }
    return QString();
}

QString processorId(const QString &cpuInfoPath)
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid gives zero when leaf 1 is unavailable, which falls through to cpuinfo; otherwise
    // the text is EDX then EAX, eight zero-padded hex digits each, upper-cased.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return QStringLiteral("%1%2").arg(edx, 8, 16, QLatin1Char('0')).arg(eax, 8, 16, QLatin1Char('0')).toUpper();
#endif
    return cpuInfoSerial(cpuInfoPath);
}

QString boardSerial(const QString &path)
{
    return firstLine(path);
}

Sources read()
{
    {
        std::lock_guard<std::mutex> lock(seamMutex());
        // The lock ends before the files are read, so a slow read never holds the seam.
        if (seam())
            return *seam();
    }
    return Sources{processorId(), boardSerial()};
}

void setSourcesForTesting(std::optional<Sources> sources)
{
    std::lock_guard<std::mutex> lock(seamMutex());
    seam() = std::move(sources);
}

}  // namespace HostIdentity
