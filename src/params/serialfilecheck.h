#pragma once

#include <QString>

// "SN.db" mirrors the camera order (rows "serialNB0".."serialNB7" of table
// sysparam); start-up takes the order from the rows of the same names in
// "PARAM.db", and only the camera-order save writes the mirror. A mirror
// that is cut, no database, damaged in the middle, whose table has other
// columns or lacks rows is kept aside under its time (so what it held can
// be recovered), the operator is told, and a new one is begun with the
// table alone: the next camera-order save fills it. A file of 0 bytes holds
// nothing to keep aside: the operator is told and the table is made in it.
// Nothing is written into a file that was not found damaged, and a missing
// file is left to the default-group restore.

// What is wrong with the mirror at `path`; empty when it is sound or missing.
struct SerialFileFinding {
    bool empty = false;  // 0 bytes
    QString problem;     // damage found, for the log
    bool damaged() const { return !problem.isEmpty(); }
};
SerialFileFinding checkSerialFile(const QString &path);

// Checks the mirror and, when it is empty or damaged, keeps it aside, begins
// a new one and tells the operator. Call before a connection opens it. True
// when it did something.
bool settleSerialFile(const QString &path);
