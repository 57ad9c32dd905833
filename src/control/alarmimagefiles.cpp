#include "control/alarmimagefiles.h"

#include <QFile>
#include <QFileInfoList>

namespace AlarmImageFiles {

QString folder(const QString &root, int camera, int position, bool okFolder)
{
    return QStringLiteral("%1/camera%2/detect%3/%4")
        .arg(root)
        .arg(camera + 1)
        .arg(position + 1)
        .arg(QString::fromLatin1(okFolder ? kOkFolder : kNgFolder));
}

QString fileName(const QDateTime &when, int firstNgRoi)
{
    const QString stamp = when.toString(QString::fromLatin1(kTimeFormat));
    const QString base = firstNgRoi > 0 ? QStringLiteral("%1_%2").arg(firstNgRoi).arg(stamp) : stamp;
    return base + QString::fromLatin1(kSuffix);
}

QString freeFileName(const QDir &folder, const QDateTime &when, int firstNgRoi)
{
    const QString name = fileName(when, firstNgRoi);
    if (!folder.exists(name))
        return name;
    const QString base = name.chopped(int(qstrlen(kSuffix)));
    for (int n = 2;; ++n) {
        const QString next = QStringLiteral("%1_%2%3").arg(base).arg(n).arg(QLatin1String(kSuffix));
        if (!folder.exists(next))
            return next;
    }
}

int prune(const QDir &folder, int keep)
{
    // Images only: a folder that happens to be named *.jpg is no image and
    // must not cost a real one its place.
    const QFileInfoList images = folder.entryInfoList({QStringLiteral("*") + QString::fromLatin1(kSuffix)},
                                                      QDir::Files | QDir::Hidden, QDir::Time);
    int deleted = 0;
    if (keep <= 0)
        return deleted;  // a keep count of 0 means no images of this kind at all
    for (int i = keep - 1; i < images.size(); ++i) {
        if (QFile::remove(images.at(i).filePath()))
            ++deleted;
        else
            qWarning("alarm image %s could not be deleted", qUtf8Printable(images.at(i).filePath()));
    }
    return deleted;
}

}  // namespace AlarmImageFiles
