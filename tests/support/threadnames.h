#pragma once

#include <QString>

// How many threads of this process carry the kernel name `name` (at most 15
// characters, as the kernel keeps it).
int threadsNamed(const QString &name);
