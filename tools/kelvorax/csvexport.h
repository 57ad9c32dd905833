#pragma once

#include "exportoptions.h"

#include <QDate>
#include <QString>

// Writes the rows of the options' range, camera, position (and description)
// from the day files under the working folder into "<folder>/result.csv":
// a header line with the column names, then one line per row in file and
// row order. Fields holding a comma, a quote or a line break are quoted.
// Returns the number of rows, or nothing (with the reason) when a day file
// could not be read or the file not written.
struct CsvExportResult {
    bool ok = false;
    int rows = 0;
    QString file;
    QString error;
};
CsvExportResult exportCsv(const ExportOptions &options, const QDate &today);

constexpr char kCsvFileName[] = "result.csv";
