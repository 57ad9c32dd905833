#pragma once

#include <QString>

#include <functional>

class QSqlQuery;

// Builds a working folder the monitor can start in: the default parameter
// group "paraGroup/default/" (PARAM.db with every system-parameter row and
// the eight camera tables, SN.db with the serial rows, and the factory-reset
// package "20clearsh.tar.gz" holding both) and copies of both
// databases in place, the "images" folder, and the result export tool
// "pelmora/dravomil/kelvorax.exe" and the English translation
// "Translator/tr_en.qm" (both copied from `toolDir`, where the build puts
// them, and replaced on every run). Existing databases and images in place
// are left alone.
bool prepareWorkFolder(const QString &folder, const QString &toolDir, QString *error);

// Writes the images the screens load from "./images/" (edit.png, left.png,
// slideru.png, ...) from the compiled-in copies. Existing files stay.
bool writeWorkFolderImages(const QString &folder, QString *error);

// Writes a PARAM.db holding every parameter row at its default.
bool writeDefaultParamDb(const QString &file, QString *error);

// Packs the group's PARAM.db and SN.db into its "20clearsh.tar.gz", the
// package a factory reset queues for the update installer.
bool writeFactoryPackage(const QString &groupFolder, QString *error);

// Writes an SN.db with the eight serial rows at "0".
bool writeDefaultSerialDb(const QString &file, QString *error);

// Runs `work` on the SQLite file under a connection of its own, removed
// again afterwards. False when the file cannot be opened (`error` says why)
// or when `work` returns false (it sets `error` itself).
bool withDatabase(const QString &file, QString *error, const std::function<bool(QSqlQuery &)> &work);
