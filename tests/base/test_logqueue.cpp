// The queue between glog and its log files: a file that takes nothing (a
// frozen disk) holds its writer, never the thread that logs.
#include "base/logqueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Long enough for any loaded machine; a wait that ends sooner ends because
// its condition holds.
constexpr auto kPatience = 60s;

// A log file's logger whose writes can be held, as a frozen disk holds them.
class FileStandIn : public google::base::Logger
{
public:
    void Write(bool, time_t, const char *message, size_t length) override
    {
        std::unique_lock<std::mutex> locker(lock);
        ++entered;
        changed.notify_all();
        changed.wait(locker, [this] { return !frozen; });
        lines.emplace_back(message, length);
        changed.notify_all();
    }
    void Flush() override {}
    google::uint32 LogSize() override { return 0; }

    void freeze()
    {
        const std::lock_guard<std::mutex> locker(lock);
        frozen = true;
    }
    void thaw()
    {
        const std::lock_guard<std::mutex> locker(lock);
        frozen = false;
        changed.notify_all();
    }
    // The writer is inside its n-th write (held there while frozen).
    bool waitUntilInWrite(int n)
    {
        std::unique_lock<std::mutex> locker(lock);
        return changed.wait_for(locker, kPatience, [&] { return entered >= n; });
    }
    bool waitForLines(size_t n)
    {
        std::unique_lock<std::mutex> locker(lock);
        return changed.wait_for(locker, kPatience, [&] { return lines.size() >= n; });
    }
    std::vector<std::string> written() const
    {
        const std::lock_guard<std::mutex> locker(lock);
        return lines;
    }

private:
    mutable std::mutex lock;
    std::condition_variable changed;
    bool frozen = false;
    int entered = 0;
    std::vector<std::string> lines;
};

std::string record(int n)
{
    return "line " + std::to_string(n) + '\n';
}

void log(google::base::Logger *logger, int n)
{
    const std::string text = record(n);
    logger->Write(false, 0, text.data(), text.size());
}

constexpr LogQueue::Limits kEightLines{8, 1 << 20};

// The whole behaviour on a frozen file: the caller goes on, the oldest
// waiting lines go, and once the file takes lines again the count comes
// first, in glog's layout, then what was kept, in order.
TEST(LogQueue, AFrozenFileHoldsNoCallerAndTheOldestLinesGoWithACount)
{
    FileStandIn file;
    LogQueue queue(kEightLines);
    google::base::Logger *logger = queue.wrap(google::GLOG_INFO, &file);

    file.freeze();
    log(logger, 0);
    ASSERT_TRUE(file.waitUntilInWrite(1)) << "the writer took the first line";
    constexpr int kLines = 100;
    for (int n = 1; n <= kLines; ++n)
        log(logger, n);  // returns, the file being frozen
    EXPECT_EQ(queue.dropped(), uint64_t(kLines - kEightLines.records));
    EXPECT_FALSE(queue.flush(10ms)) << "nothing more reached a frozen file";

    file.thaw();
    ASSERT_TRUE(queue.flush(kPatience));
    const std::vector<std::string> lines = file.written();
    ASSERT_EQ(lines.size(), 1 + 1 + kEightLines.records);
    EXPECT_EQ(lines.front(), record(0));
    static const std::regex told(
        R"(W\d{8} \d\d:\d\d:\d\d\.\d{6} +\d+ logqueue\.cpp:\d+\] log: 92 lines dropped here.*\n)");
    EXPECT_TRUE(std::regex_match(lines.at(1), told)) << lines.at(1);
    for (size_t i = 0; i < kEightLines.records; ++i)
        EXPECT_EQ(lines.at(2 + i), record(int(kLines - kEightLines.records + 1 + i)));
}

// A bound on the bytes waiting as well: long lines go sooner, the newest
// line always stays.
TEST(LogQueue, WaitingBytesAreBoundedToo)
{
    FileStandIn file;
    LogQueue queue(LogQueue::Limits{1000, 64});
    google::base::Logger *logger = queue.wrap(google::GLOG_INFO, &file);
    file.freeze();
    log(logger, 0);
    ASSERT_TRUE(file.waitUntilInWrite(1));
    const std::string longLine(100, 'x');
    logger->Write(false, 0, longLine.data(), longLine.size());
    for (int n = 1; n <= 10; ++n)
        log(logger, n);  // 7 bytes each
    file.thaw();
    ASSERT_TRUE(queue.flush(kPatience));
    const std::vector<std::string> lines = file.written();
    ASSERT_EQ(lines.size(), 1 + 1 + 9);
    EXPECT_NE(lines.at(1).find("log: 2 lines dropped here"), std::string::npos) << lines.at(1);
    EXPECT_EQ(lines.at(2), record(2));
    EXPECT_EQ(lines.back(), record(10));
}

// Records of every severity keep the order they were given in, and a
// warning's count goes to the files a warning goes to.
TEST(LogQueue, OrderIsKeptAcrossTheFilesAndTheCountGoesWhereWarningsGo)
{
    FileStandIn info;
    FileStandIn error;
    std::vector<std::string> order;
    LogQueue queue(kEightLines);
    google::base::Logger *infoLogger = queue.wrap(google::GLOG_INFO, &info);
    google::base::Logger *errorLogger = queue.wrap(google::GLOG_ERROR, &error);
    info.freeze();
    log(infoLogger, 0);
    ASSERT_TRUE(info.waitUntilInWrite(1));
    // An error goes to both files, as glog hands it out: its own first.
    for (int n = 1; n <= 12; ++n) {
        if (n % 3 == 0)
            log(errorLogger, n);
        log(infoLogger, n);
    }
    info.thaw();
    ASSERT_TRUE(queue.flush(kPatience));
    const std::vector<std::string> infoLines = info.written();
    ASSERT_EQ(infoLines.size(), 2 + 6u);
    EXPECT_NE(infoLines.at(1).find("log: 8 lines dropped here"), std::string::npos) << infoLines.at(1);
    for (size_t i = 2; i < infoLines.size(); ++i)
        EXPECT_EQ(infoLines.at(i), record(int(i) + 5));
    // Of the error file's records the oldest were dropped with the rest;
    // it gets no count (an error file holds errors only).
    EXPECT_EQ(error.written(), (std::vector<std::string>{record(9), record(12)}));
}

// Lines that come from many threads at once all arrive when nothing is
// frozen, each thread's in its own order.
TEST(LogQueue, NoLineIsLostWhileTheFileTakesThem)
{
    FileStandIn file;
    LogQueue queue;
    google::base::Logger *logger = queue.wrap(google::GLOG_INFO, &file);
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([logger, t] {
            for (int n = 0; n < kLinesEach; ++n)
                log(logger, t * kLinesEach + n);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    ASSERT_TRUE(queue.flush(kPatience));
    EXPECT_EQ(queue.dropped(), 0u);
    const std::vector<std::string> lines = file.written();
    ASSERT_EQ(lines.size(), size_t(kThreads * kLinesEach));
    std::vector<int> next(kThreads);
    for (int t = 0; t < kThreads; ++t)
        next[t] = t * kLinesEach;
    for (const std::string &line : lines) {
        const int n = std::stoi(line.substr(5));
        ASSERT_EQ(n, next[n / kLinesEach]++) << "out of order";
    }
}

// The stop writes what waits; later lines go to the file at once, in the
// caller's thread. A stop on a frozen file gives up at its bound, and the
// writer ends once it has written what waits.
TEST(LogQueue, AStopWritesWhatWaitsWithinItsBound)
{
    FileStandIn file;
    LogQueue queue;
    google::base::Logger *logger = queue.wrap(google::GLOG_INFO, &file);
    file.freeze();
    log(logger, 0);
    ASSERT_TRUE(file.waitUntilInWrite(1));
    log(logger, 1);
    EXPECT_FALSE(queue.stop(10ms)) << "the writer is held in the frozen file";
    file.thaw();
    ASSERT_TRUE(queue.stop(kPatience));
    EXPECT_EQ(file.written(), (std::vector<std::string>{record(0), record(1)}));
    log(logger, 2);
    EXPECT_EQ(file.written().back(), record(2)) << "written in the caller's thread";
}

// glog's last call for a fatal record waits until what was queued before
// it is in the files, so the record is not lost to the abort that follows.
TEST(LogQueue, AFatalRecordIsWrittenBeforeGlogAborts)
{
    FileStandIn file;
    LogQueue queue;
    google::base::Logger *logger = queue.wrap(google::GLOG_INFO, &file);
    constexpr int kLines = 5000;
    for (int n = 0; n < kLines; ++n)
        log(logger, n);
    logger->Write(true, 0, "", 0);
    EXPECT_EQ(file.written().size(), size_t(kLines));
}

}  // namespace
