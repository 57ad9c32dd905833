/*
 * Orders and compares ResultKey field by field, and writes and reads the series and result keys as
 * text. Parsing uses anchored regular expressions, so any text before or after a key rejects it.
 */
#include "results/resultkeys.h"

#include "results/storedtime.h"

#include <QRegularExpression>

#include <tuple>

bool ResultKey::operator<(const ResultKey &o) const
{
    // std::tie compares time first, then camera, detect and roi. operator== uses the same fields,
    // so keys are equal exactly when neither orders before the other.
    return std::tie(timeMs, camera, detect, roi) < std::tie(o.timeMs, o.camera, o.detect, o.roi);
}

bool ResultKey::operator==(const ResultKey &o) const
{
    return std::tie(timeMs, camera, detect, roi) == std::tie(o.timeMs, o.camera, o.detect, o.roi);
}

QString seriesKeyText(int camera, int detect, int roi)
{
    return QStringLiteral("C:%1_D:%2_F:%3").arg(camera).arg(detect).arg(roi);
}

std::optional<SeriesKeyParts> parseSeriesKey(const QString &key)
{
    // \d+ accepts only non-negative digit runs, so text with a minus sign, as seriesKeyText writes
    // for -1, reads as nullopt.
    static const QRegularExpression pattern(QStringLiteral("^C:(\\d+)_D:(\\d+)_F:(\\d+)$"));
    const QRegularExpressionMatch m = pattern.match(key);
    if (!m.hasMatch())
        return std::nullopt;
    return SeriesKeyParts{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
}

QString resultKeyText(const ResultKey &key)
{
    // The time is formatted by storedTimeText from a QDateTime built from the milliseconds.
    return QStringLiteral("T:%1_C:%2_D:%3_F:%4")
        .arg(storedTimeText(QDateTime::fromMSecsSinceEpoch(key.timeMs)))
        .arg(key.camera)
        .arg(key.detect)
        .arg(key.roi);
}

std::optional<ResultKey> parseResultKey(const QString &key)
{
    // The greedy (.+) takes everything up to the last "_C:..._D:..._F:..." tail, and that time
    // text must then read through StoredTimeReader.
    static const QRegularExpression pattern(QStringLiteral("^T:(.+)_C:(\\d+)_D:(\\d+)_F:(\\d+)$"));
    const QRegularExpressionMatch m = pattern.match(key);
    if (!m.hasMatch())
        return std::nullopt;
    StoredTimeReader reader;
    const std::optional<qint64> time = reader.msSinceEpoch(m.captured(1));
    if (!time)
        return std::nullopt;
    return ResultKey{*time, m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()};
}
