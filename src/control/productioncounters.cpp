/*
 * Reads, checks and writes the production counters as one line of 18 decimal numbers, and keeps a
 * count from wrapping. takeCountFile judges a file with problemOf before fromText reads it, and
 * sets a damaged file aside. readCountFile parses without that check. writeCountFile replaces the
 * file with toText in one step, and spareCountFile names a fallback place for it.
 */
#include "control/productioncounters.h"

#include "base/atomicfile.h"
#include "base/damagedfile.h"
#include "base/operatornotices.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QList>

#include <limits>


namespace {

int32_t cameraCount(int32_t value)
{
    // A camera count outside 0..kMaxCameraCount becomes 0.
    return (value < 0 || value > ProductionCounters::kMaxCameraCount) ? 0 : value;
}

}  // namespace

QByteArray ProductionCounters::toText() const
{
    QByteArray text;
    // Each number is followed by one space, so an all-zero set is 18 zeros with a trailing space.
    auto put = [&text](int32_t value) { text += QByteArray::number(value) + ' '; };
    for (int c = 0; c < kCameras; ++c) {
        put(cameraTotal[c]);
        put(cameraNg[c]);
    }
    put(total);
    put(ng);
    return text;
}

ProductionCounters ProductionCounters::fromText(const QByteArray &text)
{
    // simplified folds line ends and runs of spaces. A word past the end or not a number reads 0,
    // so "5 1" gives camera 1 total 5, NG 1 and zeros elsewhere.
    const QList<QByteArray> words = text.simplified().split(' ');
    auto number = [&words](int i) {
        bool ok = false;
        const int32_t value = i < words.size() ? words.at(i).toInt(&ok) : 0;
        return ok ? value : 0;
    };
    ProductionCounters counters = {};
    for (int c = 0; c < kCameras; ++c) {
        counters.cameraTotal[c] = cameraCount(number(2 * c));
        counters.cameraNg[c] = cameraCount(number(2 * c + 1));
    }
    counters.total = number(2 * kCameras);
    counters.ng = number(2 * kCameras + 1);
    return counters;
}

QString ProductionCounters::problemOf(const QByteArray &text)
{
    const QByteArray words = text.simplified();
    // Splitting an empty text would yield one empty word, so an empty file is counted as 0
    // numbers.
    const QList<QByteArray> numbers = words.isEmpty() ? QList<QByteArray>() : words.split(' ');
    if (numbers.size() != kValues)
        return QStringLiteral("%1 numbers instead of %2").arg(numbers.size()).arg(kValues);
    for (int i = 0; i < kValues; ++i) {
        bool ok = false;
        // A number beyond the int range also fails toInt and is reported as no number.
        const int32_t value = numbers.at(i).toInt(&ok);
        if (!ok)
            return QStringLiteral("\"%1\" is no number").arg(QString::fromLatin1(numbers.at(i).left(40)));
        // The first 16 values are camera counts with an upper bound; the overall two only must not
        // be negative.
        const bool camera = i < 2 * kCameras;
        if (value < 0 || (camera && value > kMaxCameraCount))
            return QStringLiteral("count %1 is out of range").arg(value);
    }
    return QString();
}

void countUp(int32_t &count)
{
    // At the int32 maximum the count stays put instead of overflowing.
    if (count < std::numeric_limits<int32_t>::max())
        ++count;
}

ProductionCounters takeCountFile(const QString &path)
{
    QFile file(path);
    // A missing file is a first start: zeros and no notice.
    if (!file.exists())
        return ProductionCounters{};
    QString problem;
    QByteArray text;
    if (!file.open(QIODevice::ReadOnly))
        problem = file.errorString();
    else
        text = file.readAll();
    file.close();
    // An open error and bad content lead to the same setting aside.
    if (problem.isEmpty())
        problem = ProductionCounters::problemOf(text);
    if (problem.isEmpty())
        return ProductionCounters::fromText(text);

    qCritical("%s is damaged (%s); counting starts again from 0", qUtf8Printable(path), qUtf8Printable(problem));
    const QString aside = moveDamagedFileAside(path);
    OperatorNotices::post(QCoreApplication::translate("ProductionCounters", "计数文件 %1 已损坏，已另存为 %2，计数从0开始")
                              .arg(path, aside.isEmpty() ? QStringLiteral("-") : aside));
    return ProductionCounters{};
}

ProductionCounters readCountFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ProductionCounters{};
    // No check here, so bad words and corrupt camera counts read as 0 through fromText.
    return ProductionCounters::fromText(file.readAll());
}

QString spareCountFile(const QString &path)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        return QString();
    // The first 16 hex digits of the SHA-1 of the absolute path keep the spare files of different
    // working folders apart.
    const QByteArray key = QCryptographicHash::hash(QFileInfo(path).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("%1/spare/count-%2.json").arg(folder, QString::fromLatin1(key.toHex().left(16)));
}

bool writeCountFile(const ProductionCounters &counters, const QString &path)
{
    return writeFileAtomically(path, counters.toText());
}
