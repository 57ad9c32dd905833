// Writes "count.txt" in the working folder again and again, every counter
// one more than the file held, and prints each value once it is stored.
// Runs until it is killed; the crash test kills it mid-write.
#include "control/productioncounters.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ProductionCounters counters = readCountFile();
    for (;;) {
        const int32_t next = counters.total + 1;
        for (int c = 0; c < ProductionCounters::kCameras; ++c) {
            counters.cameraTotal[c] = next;
            counters.cameraNg[c] = next;
        }
        counters.total = next;
        counters.ng = next;
        if (!writeCountFile(counters))
            return 1;
        std::printf("%d\n", int(next));
        std::fflush(stdout);
    }
}
