#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `contents` in one step: a reader sees the
// old file or the new one, never a part, and true means the new one is on
// disk, its name in the folder included. False (logged) when anything could
// not be written, a full disk included.
bool writeFileAtomically(const QString &path, const QByteArray &contents);
// The same without a log line: what went wrong is put into `error`, for a
// writer that tries again and tells the fault itself.
bool writeFileAtomically(const QString &path, const QByteArray &contents, QString *error);
