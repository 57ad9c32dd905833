#pragma once

#include "results/resultrecords.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>

// The two JSON columns of a result row: roi_detail, an array of integer
// arrays (one per evaluated ROI), and roi_result, an array of integers.
// Written in the compact form ("[[0,12,5,10,3],[]]", "[1,0]").
QString roiDetailToJson(const QList<RoiDetailRow> &details);
QString roiResultToJson(const QList<int> &results);

// Reading. Text that is not such an array gives no entries, so the row adds
// nothing; a number that is not an integer reads as 0.
//
// A search reads millions of these, and a JSON document per row cost more
// than everything else together, so the compact form of integers is read by
// hand without building anything; any other text goes through
// QJsonDocument.
using DetailVisitor = std::function<void(int index, const int *values, int count)>;
using ResultVisitor = std::function<void(int index, int ok)>;
void visitRoiDetail(QStringView text, const DetailVisitor &visit);
void visitRoiResult(QStringView text, const ResultVisitor &visit);
