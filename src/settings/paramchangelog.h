#pragma once

#include <QString>

struct SystemParam;

// The operation-log line of an applied settings change: "修改了系统参数"
// followed by one item per changed setting that the operator edits, in a
// fixed order, in the current interface language. Settings without an item
// of their own (machine type, mould side, camera enables, ...) leave the
// line at its heading.
QString paramChangeLog(const SystemParam &before, const SystemParam &after);
