#pragma once

#include "results/resultfiles.h"

// The current result file is checked before anything opens it: a file that
// is cut, is no database or is damaged in the middle would refuse every row
// of the run. It is kept aside under its time, the operator is told once,
// and the store starts a new file; nothing waits for the operator. True
// when a damaged file was set aside.
bool setAsideDamagedResultFile(const ResultFiles &files);

// A current result file of 0 bytes (cut before its first page was written)
// holds nothing to keep aside: the operator is told once, at start, that a
// new file is begun in its place (the opener makes the tables). True when
// the file was empty.
bool tellEmptyResultFile(const ResultFiles &files);
