/*
 * Builds the aside name from the path and a time stamp, then renames the file to the first name
 * not taken.
 */
#include "base/damagedfile.h"

#include <QFile>

namespace {

constexpr char kStampFormat[] = "yyyyMMdd-hhmmss";

}  // namespace

QString moveDamagedFileAside(const QString &path, const QDateTime &when)
{
    const QString stem = QStringLiteral("%1.damaged-%2").arg(path, when.toString(QString::fromLatin1(kStampFormat)));
    QString aside = stem;
    // The plain stem is tried first, then the stem with "-2", "-3" and so on until no file has
    // that name.
    for (int n = 2; QFile::exists(aside); ++n)
        aside = QStringLiteral("%1-%2").arg(stem).arg(n);
    if (!QFile::rename(path, aside)) {
        qCritical("%s is damaged and could not be moved to %s", qUtf8Printable(path), qUtf8Printable(aside));
        return QString();
    }
    qWarning("%s is damaged; kept as %s", qUtf8Printable(path), qUtf8Printable(aside));
    return aside;
}
