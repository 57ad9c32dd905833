#pragma once

#include "results/resultfiles.h"

// The current result file is checked before anything opens it: a file that
// is cut, is no database or is damaged in the middle would refuse every row
// of the run. It is kept aside under its time, the operator is told once,
// and the store starts a new file; nothing waits for the operator. True
// when a damaged file was set aside.
bool setAsideDamagedResultFile(const ResultFiles &files);
