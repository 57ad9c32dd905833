#pragma once

#include "results/resultrecords.h"

#include <QString>
#include <QStringList>

#include <optional>

// The export tool's command line:
//   -t <start> <end> -c <camera> -d <position> -dir <folder>/ -w <working folder>/ [-detail <description>]
// Times as "yyyy-MM-dd hh:mm:ss.zzz", camera and position -1 for all. With
// -detail only rows of that description are exported.
struct ExportOptions {
    ResultQuery query;
    QString outputFolder;
    QString workingFolder;
    QString description;  // empty: every row
};

// Nothing (and the reason in `error`) for a line that is not complete or
// has a value that does not read.
std::optional<ExportOptions> parseExportOptions(const QStringList &arguments, QString *error);
