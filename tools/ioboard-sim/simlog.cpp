/*
 * Writes time-stamped lines to standard output behind a global on/off switch, and formats bytes
 * and words for those lines.
 */
#include "simlog.h"

#include <QDateTime>

#include <atomic>
#include <cstdio>

namespace SimLog {

namespace {
// Atomic, so setEnabled and line may run on different threads.
std::atomic<bool> enabled{true};
}  // namespace

void setEnabled(bool on)
{
    enabled.store(on);
}

void line(const char *tag, const QString &text)
{
    if (!enabled.load())
        return;
    const QByteArray stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1();
    std::fprintf(stdout, "%s %s %s\n", stamp.constData(), tag, text.toUtf8().constData());
    std::fflush(stdout);
}

QString hexBytes(const uint8_t *bytes, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

QString word(quint32 value)
{
    // Padded to at least three hex digits, so 5 gives '0x005'.
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(3, QLatin1Char('0'));
}

}  // namespace SimLog
