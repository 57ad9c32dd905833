#include "base/atomicfile.h"

#include <QSaveFile>

bool writeFileAtomically(const QString &path, const QByteArray &contents)
{
    QString error;
    if (writeFileAtomically(path, contents, &error))
        return true;
    qCritical("cannot write %s: %s", qUtf8Printable(path), qUtf8Printable(error));
    return false;
}

bool writeFileAtomically(const QString &path, const QByteArray &contents, QString *error)
{
    // QSaveFile buffers: a write to a full disk can look complete and only
    // fail when flushed, so check both before the file replaces the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.flush()
        || file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
