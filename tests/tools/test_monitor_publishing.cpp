// The real monitor with its IoT bean switched on in "pelmora/config.json"
// and the fake agent installed where the monitor looks for it: start-up
// starts the agent, announces the device and reports the state every second.
#include "endtoendtest.h"
#include "publishagent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <signal.h>

namespace {

using MonitorPublishing = EndToEndTest;

// The state letter of a process, 0 when there is none.
char processState(qint64 id)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
    if (id <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() ? text.at(close + 2) : 0;
}

bool processGone(qint64 id)
{
    const char state = processState(id);
    return state == 0 || state == 'Z' || state == 'X';
}

// The agent's program behind a script, ended when the test ends should the
// monitor have left it running; only while that process runs `program`.
struct ScriptAgentProgram {
    QString program;
    QString pidFile;
    ~ScriptAgentProgram()
    {
        QFile file(pidFile);
        const qint64 id = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
        if (id > 0 && QFileInfo(QStringLiteral("/proc/%1/exe").arg(id)).symLinkTarget() == program)
            ::kill(pid_t(id), SIGKILL);
    }
};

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
    // The link's thread ends in order too, before the exit-time handlers
    // tear down the TLS library it used.
    EXPECT_TRUE(logText().contains(QStringLiteral("shutdown: publishing link; threads ended: publish\n")))
        << logText().split(QLatin1Char('\n')).filter(QStringLiteral("shutdown:")).join(QLatin1Char('\n')).toStdString();
}

// An agent that is a script handing over to another program (here the fake
// agent under another name): its process then runs neither the agent's file
// nor names it. The monitor knows it all the same, by the process it
// started: it is started once, and it ends when the monitor ends.
TEST_F(MonitorPublishing, AnAgentThatIsAScriptIsStartedOnceAndEndsWithTheMonitor)
{
    const quint16 port = freeLoopbackPort();
    PublishAgentFolder agent(root());
    ASSERT_TRUE(agent.install());
    ScriptAgentProgram program{QDir(agent.folder()).filePath(QStringLiteral("agent-program")),
                               QDir(agent.folder()).filePath(QStringLiteral("agent.pid"))};
    ASSERT_TRUE(QFile::rename(agent.executable(), program.program));
    const QString starts = path(QStringLiteral("agent-starts.log"));
    QFile script(agent.executable());
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho $$ >> '%1'\nexec '%2' \"$@\"\n").arg(starts, program.program).toUtf8());
    script.close();
    ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    writeFile(QStringLiteral("pelmora/config.json"), publishConfigText(port, true));
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(startMonitor());

    ASSERT_TRUE(waitFor([&] { return !agent.texts().isEmpty(); })) << "the agent was started and reached";
    // A few heartbeats of the link (one a second): time enough for a monitor
    // that did not know its agent running to have started it again.
    constexpr int kPings = 4;
    ASSERT_TRUE(waitFor([&] {
        int pings = 0;
        for (const QJsonObject &frame : agent.frames())
            pings += frame.value(QStringLiteral("opcode")).toInt() == PublishAgentFolder::kPingOpcode ? 1 : 0;
        return pings >= kPings;
    }));
    const QStringList started = readFile(QStringLiteral("agent-starts.log")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(started.size(), 1) << "started " << started.size() << " times";
    const qint64 id = readFile(QStringLiteral("pelmora/qaltix_publish/agent.pid")).trimmed().toLongLong();
    ASSERT_FALSE(processGone(id)) << "the agent runs";

    ASSERT_TRUE(stopMonitor());
    EXPECT_TRUE(waitFor([&] { return processGone(id); })) << "the agent ended with the monitor";
}

}  // namespace
