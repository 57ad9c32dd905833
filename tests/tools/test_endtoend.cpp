/*
 * End-to-end checks of the shared EndToEndTest harness, which later end-to-end tests build on.
 * They cover parameters written through the store and read back both as a struct and through a
 * database query, the monitor started beside a scripted simulator, and frames written to the
 * simulator's port by hand and then awaited. A final test stops a child process and checks that
 * its background grandchild dies with it. Every wait polls a condition through the fixture's
 * waitFor helpers.
 */
#include "endtoendtest.h"
#include "control/iocodec/ioframe.h"

#include <QFile>
#include <QSerialPort>
#include <QTextStream>

#include <csignal>

namespace {

// The monitor's log line that the tests wait for as the sign it has started.
const QString kVersionLine = QStringLiteral("application1.0.0 release");
// The encoded poll request, written the way the simulator lists the requests it receives.
const QString kPollHex = QStringLiteral("5F 02 00 00 61 F5");

// The harness itself: everything later end-to-end tests stand on.
using EndToEndHarness = EndToEndTest;

TEST_F(EndToEndHarness, ParametersWrittenThroughTheStoreAreWhatTheMonitorFinds)
{
    writeParams([](SystemParam &p) {
        p.captureSpeed = 7;
        p.inputTimeout = 45;
    });
    const SystemParam stored = readParams();
    EXPECT_EQ(stored.captureSpeed, 7);
    EXPECT_EQ(stored.inputTimeout, 45);
    // A count query gives one row, and its first column above zero shows the table holds rows.
    const QList<QVariantList> rows = queryDb(QStringLiteral("PARAM.db"), QStringLiteral("select count(*) from sysparam"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_GT(rows.first().first().toInt(), 0);

    ASSERT_TRUE(startMonitor());
    ASSERT_TRUE(waitForLogLine(kVersionLine));
    EXPECT_FALSE(readFile(QStringLiteral("host-commands.log")).contains(QStringLiteral("reboot")))
        << "the written database is whole: nothing was restored";
}

TEST_F(EndToEndHarness, MonitorRunsBesideTheScriptedSimulatorWithItsOwnPorts)
{
    ASSERT_TRUE(startSim({QStringLiteral("0 inputs 0x001"), QStringLiteral("50 in 2 1")}));
    EXPECT_EQ(ioPort, path(QString::fromLatin1(kSimLink)));
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("SCRIPT"), QStringLiteral("done")); }));
    EXPECT_TRUE(sim.logged(QStringLiteral("INPUTS"), QStringLiteral("0x003 was 0x001")));

    ASSERT_TRUE(startMonitor());
    EXPECT_NE(modbusPort, 0);
    ASSERT_TRUE(waitForLogLine(kVersionLine));
    EXPECT_TRUE(waitForFile(QStringLiteral("sysadd.txt")));
    EXPECT_TRUE(sim.running());
    EXPECT_TRUE(monitor.running());
    EXPECT_TRUE(stopMonitor()) << "a plain stop ends the monitor";
}

// Plays the link's part by hand, so the frame log and the waits are proven
// whatever the monitor does with the port.
TEST_F(EndToEndHarness, SimulatorFramesAreLoggedAndAwaited)
{
    ASSERT_TRUE(startSim({QStringLiteral("0 inputs 0x105")}));
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("SCRIPT"), QStringLiteral("done")); }));
    QSerialPort port(ioPort);
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    const auto poll = IoRequestFrame::poll().encode();
    port.write(reinterpret_cast<const char *>(poll.data()), poll.size());
    port.write(reinterpret_cast<const char *>(poll.data()), poll.size());
    ASSERT_TRUE(waitForSimFrame(kPollHex, 2));

    QByteArray reply;
    ASSERT_TRUE(waitFor([&] {
        reply += port.readAll();
        // Waits until both replies have arrived, then decodes only the first.
        return reply.size() >= 2 * kIoReplyBytes;
    }));
    IoReplyFrame frame;
    ASSERT_TRUE(IoReplyFrame::decode(reinterpret_cast<const uint8_t *>(reply.constData()), kIoReplyBytes, &frame));
    EXPECT_EQ(frame.inputs(), 0x105);
    EXPECT_EQ(sim.requests(), QStringList({kPollHex, kPollHex}));
}

// stop() ends the child's whole process group, grandchildren included.
TEST_F(EndToEndHarness, StoppingAChildLeavesNoProcessOfItsGroup)
{
    ChildProcess shell;
    // The shell runs sleep in the background, prints its pid, then waits, so the sleep is a
    // grandchild in the shell's group.
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 60 & echo $!; wait")});
    ASSERT_TRUE(shell.waitForStarted(kWaitMs));
    QByteArray out;
    ASSERT_TRUE(waitFor([&] {
        out += shell.readAllStandardOutput();
        return out.contains('\n');
    }));
    const pid_t grandchild = static_cast<pid_t>(out.trimmed().toLongLong());
    ASSERT_GT(grandchild, 0);
    // Signal 0 delivers nothing; the call only checks that the process exists.
    ASSERT_EQ(::kill(grandchild, 0), 0) << "the grandchild runs";

    shell.stop();
    EXPECT_FALSE(shell.running());
    const auto gone = [grandchild] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(grandchild));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        // Killed but not yet reaped by its new parent: a zombie.
        const QByteArray fields = stat.readAll();
        // The state field follows the ") " that closes the command name. For example, in "1234
        // (sleep) Z 1 …" the character two places after the last ')' is "Z".
        return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
    };
    EXPECT_TRUE(waitFor(gone)) << "sleep " << grandchild << " outlived the stop";
}

}  // namespace
