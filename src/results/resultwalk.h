#pragma once

#include "results/resultfiles.h"
#include "results/resultrecords.h"

#include <QSqlQuery>
#include <QVector>

#include <functional>

// Columns of res_report a walk reads; the row callback finds them at their
// index in the list it asked for.
enum class ResultColumn { RoundStart, DetectStart, Camera, Detect, RoiDetail, RoiResult, Result, Description };
using ResultColumns = QVector<ResultColumn>;

// The SELECT of one day file: rows whose round start lies between the bound
// texts :from and :to (inclusive, to the millisecond), of the camera and
// position when they are 0 or more (bound as :camera and :detect). Empty
// for a camera or position below -1, which finds nothing.
QString buildSearchSql(int camera, int detect, const ResultColumns &columns);

enum class WalkEnd {
    Completed,
    Unreadable,  // a day file that exists could not be opened: the walk stopped there
};

// Walks the query's range day by day: the day's file (today's from the
// current database), skipped when missing; every row of the range and
// filter goes to `onRow`, and `onDayDone` runs after each file read. Each
// file is opened read-only on a connection of the calling thread.
WalkEnd walkResultRows(const ResultFiles &files, const QDate &today, const ResultQuery &query,
                       const ResultColumns &columns, const std::function<void(const QSqlQuery &row)> &onRow,
                       const std::function<void()> &onDayDone = {});
