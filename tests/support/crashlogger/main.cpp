// Routes Qt messages into the log files as the monitor does, logs from a
// second thread without pause and, once that thread has logged a few
// lines, sends it a crash signal: it arrives at an arbitrary point of a
// log write, locks held included. The process must write its failure
// report and end.
//
// With the argument "fatal" it logs kLinesBeforeCrash lines and then a
// fatal message instead: the lines and the message must reach the files
// before glog ends the process.
#include "base/logmanager.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>

#include <pthread.h>

namespace {
constexpr int kLinesBeforeCrash = 200;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    new LogManager;  // lives for the process, as in the program

    if (argc > 1 && std::strcmp(argv[1], "fatal") == 0) {
        for (int line = 0; line < kLinesBeforeCrash; ++line)
            qInfo("logging line %d", line);
        qFatal("fatal-text");
    }

    std::atomic<int> lines{0};
    std::thread logger([&lines] {
        for (;;) {
            qInfo("logging line %d", lines.load());
            ++lines;
        }
    });
    while (lines.load() < kLinesBeforeCrash)
        std::this_thread::yield();
    pthread_kill(logger.native_handle(), SIGSEGV);
    logger.join();  // the crash ends the process first
    return 0;
}
