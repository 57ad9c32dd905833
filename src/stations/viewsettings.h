#pragma once

struct SystemParam;

// The active settings record, or the defaults while none is loaded (tests,
// tools): the stations and views never dereference a missing record.
const SystemParam &viewSettings();
