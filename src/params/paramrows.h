#pragma once

#include "params/systemparam.h"

#include <QString>

#include <vector>

// How the record is laid out in table `sysparam`: each row holds a list of
// decimal integers, and each position of a row belongs to one field.
struct ParamRowSlot {
    int32_t *load;  // field the loader fills from this position
    int32_t *save;  // field the saver writes into this position
};

struct ParamRow {
    const char *name;
    std::vector<ParamRowSlot> positions;
};

// Every number row, in the order the loader reads them. `language` is the
// global interface language, stored with the record.
std::vector<ParamRow> paramRows(SystemParam &record, int &language);

// Row names in the order the saver writes them ("password" included).
const std::vector<const char *> &paramRowSaveOrder();

// Row names in the order the loader reads them ("password" included).
const std::vector<const char *> &paramRowLoadOrder();

constexpr char kPasswordRow[] = "password";

// The row called `name`, or nullptr ("password" is not a number row).
const ParamRow *findParamRow(const std::vector<ParamRow> &rows, const char *name);

// The text the saver stores in row `name`: the row's numbers in plain
// decimal separated by single spaces, or the password text. `rows` must be
// paramRows() of `record`.
QString paramRowText(const std::vector<ParamRow> &rows, const SystemParam &record, const char *name);
