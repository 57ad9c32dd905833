/*
 * Runs CommunicateManager from its configuration file against the LinkTest agent. An enabled
 * Iot2Bean must come up with one agent process and forward the manager's calls to the link. A
 * stress case publishes pictures from a second thread while the main thread opens and ends
 * sessions and periodically renames and restarts the bean. HostIdentity gets fixed sources before
 * each test and has them cleared after.
 */
#include "publish/agentprocess.h"
#include "publish/communicatemanager.h"
#include "base/globals.h"
#include "hostidentity.h"
#include "linkfixture.h"
#include "publishtestutil.h"

#include <QJsonDocument>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The loop runs for at least kMinCycles cycles and at least kLoadMs of time. It renames and
// restarts the bean kRestartEvery/2 cycles past each multiple of kRestartEvery.
constexpr int kMinCycles = 200;
constexpr int kLoadMs = 1000;
constexpr int kRestartEvery = 50;

class ManagerLink : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // Fixed sources keep the host identity from depending on the machine running the test.
        HostIdentity::setSourcesForTesting(HostIdentity::Sources{QStringLiteral("BFEBFBFF000906EA"), QStringLiteral("PM1234567")});
    }
    void TearDown() override
    {
        // nullopt drops the fixed sources, so later tests see the normal ones.
        HostIdentity::setSourcesForTesting(std::nullopt);
        LinkTest::TearDown();
    }

    // qobject_cast gives null if the bean found under that name is not an Iot2Bean.
    static Iot2BeanNS::Iot2Bean *iotOf(const CommunicateManager &manager)
    {
        return qobject_cast<Iot2BeanNS::Iot2Bean *>(manager.findBean(QStringLiteral("Iot2Bean")));
    }
};

// Start-up starts an enabled bean and its save starts it again: one agent
// runs, and the surviving link announces the device first.
TEST_F(ManagerLink, anEnabledBeanComesUpFromTheFileWithOneAgent)
{
    CommunicateManager manager;
    manager.init({QStringLiteral("pelmora/config.json"), programVersion()});
    ASSERT_TRUE(iotOf(manager)->isEnabled());
    ASSERT_TRUE(waitFor([&] { return iotOf(manager)->iotWorkStatus() == 1; }));
    EXPECT_EQ(AgentProcess::runningInstances(agent->executable()).size(), 1);

    manager.recordOperate(QStringLiteral("Advanced"), QStringLiteral("forwarded"), QStringLiteral("operator"));
    ASSERT_TRUE(waitFor([&] { return agent->texts().join(QString()).contains(QStringLiteral("forwarded")); }));
    const int last = agent->connections().last();
    const QJsonObject first = agent->envelopes(last).value(0);
    // The last connection is the surviving link, and its first envelope must be the announcement.
    EXPECT_EQ(topicOf(first), QStringLiteral("/device/set"));
    EXPECT_TRUE(messageOf(first).contains(QStringLiteral("\"device_id\": \"BAD0B8E5B7D2BD49\"")));
    EXPECT_TRUE(readFile(QStringLiteral("pelmora/config.json")).contains(QStringLiteral("\"enable\": true")));
}

// The alarm-image writer publishes pictures while the interface thread
// opens and closes sessions and restarts the bean (run under
// ThreadSanitizer too).
TEST_F(ManagerLink, picturesFromTheImageWriterWhileCyclesBeginAndTheBeanRestarts)
{
    CommunicateManager manager;
    manager.init({QStringLiteral("pelmora/config.json"), programVersion()});
    Iot2BeanNS::Iot2Bean *iot = iotOf(manager);
    ASSERT_TRUE(waitFor([&] { return iot->iotWorkStatus() == 1; }));

    std::atomic<bool> done{false};
    std::atomic<int> pictures{0};
    // The writer calls detectPicture about once a millisecond, alternating camera 0 and 1, until
    // done is set.
    std::thread writer([&] {
        while (!done) {
            const int n = pictures++;
            manager.detectPicture(n % 2, 0, false, QStringLiteral("/work/NG/%1.jpg").arg(n));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // A second of cycles, a restart every fifty.
    QElapsedTimer running;
    running.start();
    int cycle = 0;
    for (; cycle < kMinCycles || running.elapsed() < kLoadMs; ++cycle) {
        manager.beginSession(cycleSession(QStringLiteral("cycle %1").arg(cycle), 2));
        manager.updateEntry(sessionEntryKey(0, 0), detectionEntry(0, 0, false, {false}));
        manager.updateEntry(sessionEntryKey(1, 0), detectionEntry(1, 0, false, {true, false}));
        manager.setStats(BeanStats{1, cycle, cycle});
        manager.publishResult();
        // With kRestartEvery at 50, the rename and restart fall on cycles 25, 75, 125 and so on.
        if (cycle % kRestartEvery == kRestartEvery / 2) {
            Iot2BeanConfig config = iot->config();
            config.deviceName = QStringLiteral("renamed %1").arg(cycle);
            iot->setConfig(config);
            iot->start();
        }
        // Only odd cycles end their session, so even cycles call beginSession again with a session
        // still open.
        if (cycle % 2)
            manager.endSession();
        // Processing events each cycle lets work queued to this thread run during the loop.
        QCoreApplication::processEvents();
    }
    done = true;
    writer.join();
    EXPECT_GT(pictures.load(), 0);

    // The link comes back after the last restart with the last name, and a
    // picture from the writer's thread reaches the agent.
    ASSERT_TRUE(waitFor([&] { return iot->iotWorkStatus() == 1; }));
    manager.beginSession(cycleSession(QStringLiteral("last"), 2));
    manager.updateEntry(sessionEntryKey(0, 0), detectionEntry(0, 0, false, {false}));
    // A fresh thread makes the call, so a picture from outside the interface thread must still
    // reach the agent.
    std::thread([&] { manager.detectPicture(0, 0, false, QStringLiteral("/work/NG/last.jpg")); }).join();
    ASSERT_TRUE(waitFor([&] { return agent->texts().join(QString()).contains(QStringLiteral("/work/NG/last.jpg")); }));
    // Finds the last cycle that restarted. If the loop ended with cycle at 230, the last index is
    // 229, and (229 - 25) / 50 * 50 + 25 = 4 * 50 + 25 = 225.
    const int lastRestart = (cycle - 1 - kRestartEvery / 2) / kRestartEvery * kRestartEvery + kRestartEvery / 2;
    EXPECT_TRUE(agent->texts(agent->connections().last()).join(QString()).contains(QStringLiteral("renamed %1").arg(lastRestart)));
}

}  // namespace
