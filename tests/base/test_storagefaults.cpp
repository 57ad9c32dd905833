// A storage fault is told on screen before its log line, which may wait
// for the very disk that fails, and its end never before its start.
#include "base/operatornotices.h"
#include "base/storagefaults.h"

#include <gtest/gtest.h>

#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr auto kPatience = std::chrono::seconds(60);

// A log whose lines from one chosen thread wait until released, as a log
// file on a frozen disk holds them; the other threads' lines pass.
class HeldLog
{
public:
    HeldLog() { previous = qInstallMessageHandler(&HeldLog::handler); }
    ~HeldLog()
    {
        release();
        qInstallMessageHandler(previous);
    }

    // Lines of the calling thread wait from now on.
    void holdCallingThread()
    {
        const std::lock_guard<std::mutex> locker(state().lock);
        state().heldThread = QThread::currentThreadId();
    }
    // A line of that thread is waiting.
    bool waitUntilHolding()
    {
        std::unique_lock<std::mutex> locker(state().lock);
        return state().changed.wait_for(locker, kPatience, [] { return state().holding; });
    }
    void release()
    {
        const std::lock_guard<std::mutex> locker(state().lock);
        state().heldThread = nullptr;
        state().changed.notify_all();
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        Qt::HANDLE heldThread = nullptr;
        bool holding = false;
    };
    static State &state()
    {
        static State shared;
        return shared;
    }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &)
    {
        std::unique_lock<std::mutex> locker(state().lock);
        if (state().heldThread != QThread::currentThreadId())
            return;
        state().holding = true;
        state().changed.notify_all();
        state().changed.wait(locker, [] { return state().heldThread != QThread::currentThreadId(); });
    }

    QtMessageHandler previous = nullptr;
};

TEST(StorageFaults, TheScreenIsToldBeforeTheLogAndAFaultsEndNeverComesBeforeItsStart)
{
    const QString file = QStringLiteral("/work/count.txt");
    OperatorNotices::instance().take();
    HeldLog log;

    // The watch's thread tells the fault; its log line waits for the disk.
    std::thread watch([&] {
        log.holdCallingThread();
        StorageFaults::failed(file, StorageFault::NotAnswering);
    });
    ASSERT_TRUE(log.waitUntilHolding());
    EXPECT_EQ(OperatorNotices::instance().pending().size(), 1) << "the screen is told while the log line waits";

    // The writer's own thread meanwhile finds the file written again.
    std::thread writer([&] { StorageFaults::recovered(file); });
    writer.join();
    log.release();
    watch.join();

    const QStringList notices = OperatorNotices::instance().take();
    ASSERT_EQ(notices.size(), 2) << notices.join('\n').toStdString();
    EXPECT_TRUE(notices.at(0).contains(QStringLiteral("无法写入文件 count.txt"))) << notices.at(0).toStdString();
    EXPECT_TRUE(notices.at(1).contains(QStringLiteral("已恢复写入"))) << notices.at(1).toStdString();
    EXPECT_TRUE(StorageFaults::instance().failing().isEmpty());
}

}  // namespace
