#pragma once

#include <QMetaType>

// What every heartbeat tells the agent about the monitor: the run state
// (1 detecting or learning, 2 stopped in an NG hold, 0 stopped otherwise) and
// the production counters of all cycles and of NG cycles.
struct BeanStats {
    int status = 0;
    int total = 0;
    int ng = 0;
};
Q_DECLARE_METATYPE(BeanStats)
