#pragma once

#include "boardsimprocess.h"
#include "buildslowdown.h"
#include "childprocess.h"
#include "params/systemparam.h"
#include "workdir.h"

#include <QProcessEnvironment>
#include <QVariantList>

#include <functional>

// The end-to-end fixture: a working folder prepared by mould-monitor-setup,
// the IO-board simulator on a fixed link inside it, and the real monitor
// (offscreen) talking to it. Every wait is on a condition with a deadline;
// the event loop runs meanwhile, so the children's output is collected.
// Both children are stopped when the test ends, passed or failed, and die
// with the test program should it crash; a failed test prints the tail of
// what they said.
class EndToEndTest : public WorkDirTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Prepares the working folder before each test: the plain folder of
    // mould-monitor-setup unless a fixture wants another.
    virtual void prepareFolder() { prepareWorkFolder(); }

    // Loads the folder's PARAM.db through the parameter store, lets
    // `change` edit the record and saves it back. Must run before the
    // monitor starts. The store saves a few fields from another one, as the
    // settings pages set them: the machine type, for one, is saved from
    // `sysFunction`.
    void writeParams(const std::function<void(SystemParam &)> &change);
    // The folder's parameters as the store loads them.
    SystemParam readParams();

    // Starts the simulator on the link "ioboard" in the working folder;
    // `script` lines ("<ms> <command>") are written to a file it plays.
    bool startSim(const QStringList &script = {}, const QStringList &arguments = {});
    // Starts the monitor in the working folder with MOULD_IO_PORT (the
    // simulator's link), a free MOULD_MODBUS_PORT on the loopback address and
    // MOULD_AUTO_ANSWER=ok; `extra` adds or overrides variables. Host
    // commands are never run.
    bool startMonitor(const QProcessEnvironment &extra = {});
    // Another copy of the monitor, as startMonitor starts it, in `copy`'s
    // working directory (the test's folder when none is set), on the same
    // board; its Modbus port `modbus` (0: a free one).
    bool startMonitorCopy(ChildProcess &copy, const QProcessEnvironment &extra = {}, quint16 modbus = 0);
    // A plain stop (SIGTERM); true when it ended by itself.
    bool stopMonitor();

    // Waits until `condition` holds; false after timeoutMs.
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = kWaitMs);
    // A line of the monitor's info log ("log*.log") containing `text`.
    // Gives up early when the monitor has ended and the line is not there.
    bool waitForLogLine(const QString &text, int timeoutMs = kWaitMs);
    // The same in the error log ("ERROR_*.log").
    bool waitForErrorLogLine(const QString &text, int timeoutMs = kWaitMs);
    // A file (relative to the working folder) exists.
    bool waitForFile(const QString &relative, int timeoutMs = kWaitMs);
    // The simulator received this frame ("5F 02 00 00 61 F5") at least
    // `times` times.
    bool waitForSimFrame(const QString &hex, int times = 1, int timeoutMs = kWaitMs);

    // The monitor's info log and error log, all files joined.
    QString logText() const;
    // The logs of earlier instances in this folder (a restart renames them
    // "glog_<time>.txt"), oldest first.
    QString earlierLogText() const;
    QString errorLogText() const;
    // Rows of a query on a database of the working folder, opened
    // read-only; empty when it cannot be read (the reason is logged).
    QList<QVariantList> queryDb(const QString &relative, const QString &sql) const;

    // A TCP port on the loopback address that nothing listens on now.
    static quint16 freeLoopbackPort();

    BoardSimProcess sim;
    ChildProcess monitor;
    QString ioPort;
    quint16 modbusPort = 0;

    static constexpr int kWaitMs = kHangWaitMs;
    static constexpr char kLogFolder[] = "pelmora/workspace/LOG";
    static constexpr char kSimLink[] = "ioboard";

private:
    bool waitForText(const std::function<QString()> &text, const QString &wanted, int timeoutMs);
    void reportChildren();
};
