#pragma once

#include "results/resultfiles.h"

#include <QSqlDatabase>

// The layout of a result file: table res_report (one row per camera
// detection) and table resstatistics with one row of hourly counters for
// every camera 0 to 8 and position 0 to 8, at zero.
//
// Makes whatever of it is missing, in one transaction, and leaves what
// exists as it is. Every opener of the current file runs it, and the day
// change for the new file, so that rows and counters always have their
// tables: a first start would otherwise write into a file without them.
// A file that has everything is marked (user_version), so the usual call is
// a single pragma read. False (logged) when it could not be made.
bool ensureResultSchema(QSqlDatabase &db);

// Creates the current database of `files` (or completes it) with the
// layout above. False when it cannot be opened or completed.
bool CreateResDB(const ResultFiles &files = ResultFiles());

// Table res_report exactly as the result files have always had it.
extern const char kResReportSchema[];
