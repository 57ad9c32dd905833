#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <algorithm>

// Every file under `root` with its content, for tests that show nothing on
// disk changed. Files whose relative path starts with one of `skipped` are
// left out.
inline QMap<QString, QByteArray> folderSnapshot(const QString &root, const QStringList &skipped = {})
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = QDir(root).relativeFilePath(file);
        if (std::any_of(skipped.begin(), skipped.end(), [&](const QString &s) { return relative.startsWith(s); }))
            continue;
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        files.insert(relative, in.readAll());
    }
    return files;
}
