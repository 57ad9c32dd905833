// The real monitor with its IoT bean switched on in "pelmora/config.json"
// and the fake agent installed where the monitor looks for it: start-up
// starts the agent, announces the device and reports the state every second.
#include "endtoendtest.h"
#include "publishagent.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using MonitorPublishing = EndToEndTest;

TEST_F(MonitorPublishing, StartUpStartsTheAgentAnnouncesTheDeviceAndReportsTheRunningState)
{
    const quint16 port = freeLoopbackPort();
    PublishAgentFolder agent(root());
    ASSERT_TRUE(agent.install());
    writeFile(QStringLiteral("pelmora/config.json"), publishConfigText(port, true, QStringLiteral("Press 7"), 2));
    writeFile(QStringLiteral("count.txt"), "5 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 5 1 ");
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(startMonitor());

    ASSERT_TRUE(waitFor([&] { return !agent.texts().isEmpty(); })) << "the agent was started and reached";
    const QJsonObject first = agent.envelopes(agent.connections().last()).value(0);
    EXPECT_EQ(first.value(QStringLiteral("topic")).toString(), QStringLiteral("/device/set"));
    const QJsonObject announced =
        QJsonDocument::fromJson(first.value(QStringLiteral("message")).toString().toUtf8()).object();
    EXPECT_EQ(announced.value(QStringLiteral("device_name")).toString(), QStringLiteral("Press 7"));
    EXPECT_EQ(announced.value(QStringLiteral("camera_count")).toInt(), 2);
    EXPECT_EQ(announced.value(QStringLiteral("encrypt_device_id")).toString().size(), 44);

    // Detecting, with the counters of count.txt.
    ASSERT_TRUE(waitFor([&] {
        for (const QJsonObject &frame : agent.frames()) {
            if (frame.value(QStringLiteral("opcode")).toInt() == PublishAgentFolder::kPingOpcode
                && frame.value(QStringLiteral("payload")).toString() == QLatin1String(R"({"ng":1,"status":1,"total":5})"))
                return true;
        }
        return false;
    }));
    // The file was rewritten in the full form at start-up.
    EXPECT_TRUE(readFile(QStringLiteral("pelmora/config.json")).contains(QStringLiteral("\"ViewWatchBean\": {")));
    EXPECT_TRUE(stopMonitor());
}

}  // namespace
