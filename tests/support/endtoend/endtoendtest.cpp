/*
 * Fixture methods for end-to-end tests that run the monitor and the board simulator as children in
 * the work folder. startSim records the device that the monitor's environment is given; without
 * it, the monitor gets the link path. The waits run the event loop through QTest::qWaitFor, which
 * lets the simulator's output be collected meanwhile, and the text waits end early once the
 * monitor has ended. On failure, TearDown prints the tails of both programs' output and logs
 * before stopping them.
 */
#include "endtoendtest.h"

#include "params/parametermanager.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTest>
#include <QUuid>

#include <iostream>

namespace {

constexpr int kTailLines = 40;
constexpr char kScriptFile[] = "sim-script.txt";

QString tail(const QStringList &lines)
{
    return lines.mid(std::max(0, static_cast<int>(lines.size()) - kTailLines)).join(QLatin1Char('\n'));
}

}  // namespace

void EndToEndTest::SetUp()
{
    WorkDirTest::SetUp();
    prepareFolder();
    monitor.setProcessChannelMode(QProcess::MergedChannels);
}

void EndToEndTest::TearDown()
{
    if (HasFailure())
        reportChildren();
    monitor.stop();
    sim.stop();
    WorkDirTest::TearDown();
}

void EndToEndTest::reportChildren()
{
    std::cerr << "--- simulator, last lines:\n" << tail(sim.lines()).toStdString() << '\n';
    const QString output = QString::fromUtf8(monitor.readAll());
    std::cerr << "--- monitor output, last lines:\n" << tail(output.split(QLatin1Char('\n'))).toStdString() << '\n';
    const QStringList log = logText().split(QLatin1Char('\n'));
    // A failure's cause is often a warning long before the last lines,
    // which a retrying reconnect may have filled.
    std::cerr << "--- monitor log, last warnings and errors:\n"
              << tail(log.filter(QRegularExpression(QStringLiteral("^[WE]\\d{8} ")))).toStdString() << '\n';
    std::cerr << "--- monitor log, last lines:\n" << tail(log).toStdString() << '\n';
}

void EndToEndTest::writeParams(const std::function<void(SystemParam &)> &change)
{
    ParameterManager store;
    store.Init();
    SystemParam *record = store.activeRecord();
    // The change is made on the stored active record and saved back in the language that was
    // loaded.
    change(*record);
    ASSERT_TRUE(SystemParam::SaveToDb(record, store.paramQuery(), store.loaded().params.language))
        << "parameters not saved";
}

SystemParam EndToEndTest::readParams()
{
    ParameterManager store;
    store.Init();
    return *store.activeRecord();
}

bool EndToEndTest::startSim(const QStringList &script, const QStringList &arguments)
{
    // The simulator always gets the link path. It gets a script only when lines are given, written
    // to kScriptFile first, and the extra arguments come last.
    QStringList all{QStringLiteral("--link"), path(QString::fromLatin1(kSimLink))};
    if (!script.isEmpty()) {
        writeFile(QString::fromLatin1(kScriptFile), script.join(QLatin1Char('\n')).toUtf8() + '\n');
        all << QStringLiteral("--script") << path(QString::fromLatin1(kScriptFile));
    }
    all << arguments;
    if (!sim.start(all))
        return false;
    ioPort = sim.devicePath();
    return true;
}

bool EndToEndTest::startMonitor(const QProcessEnvironment &extra)
{
    // A free port is picked on each start and kept in modbusPort, so the test knows where the
    // monitor listens.
    modbusPort = freeLoopbackPort();
    return startMonitorCopy(monitor, extra, modbusPort);
}

bool EndToEndTest::startMonitorCopy(ChildProcess &copy, const QProcessEnvironment &extra, quint16 modbus)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("MOULD_AUTO_ANSWER"), QStringLiteral("ok"));
    env.insert(QStringLiteral("MOULD_IO_PORT"), ioPort.isEmpty() ? path(QString::fromLatin1(kSimLink)) : ioPort);
    env.insert(QStringLiteral("MOULD_MODBUS_PORT"), QString::number(modbus != 0 ? modbus : freeLoopbackPort()));
    env.insert(QStringLiteral("MOULD_MODBUS_ADDRESS"), QStringLiteral("127.0.0.1"));  // loopback only
    // extra is inserted after the fixed variables and so overrides them, but MOULD_HOST_COMMANDS
    // is removed afterwards whatever extra holds.
    env.insert(extra);
    // Tests record host commands and never run them.
    env.remove(QStringLiteral("MOULD_HOST_COMMANDS"));
    copy.setProcessEnvironment(env);
    // A working directory the caller set is kept; otherwise the copy runs in the work folder's
    // root.
    if (copy.workingDirectory().isEmpty())
        copy.setWorkingDirectory(root());
    copy.start(QDir(binDir()).filePath(QStringLiteral("mould-monitor")), QStringList());
    return copy.waitForStarted(kWaitMs);
}

bool EndToEndTest::stopMonitor()
{
    if (!monitor.running())
        return true;
    // SIGTERM goes to the monitor alone. The stop() afterwards does nothing once the monitor has
    // ended, or signals its whole group when the wait ran out.
    monitor.terminate();
    const bool ended = waitFor([this] { return !monitor.running(); });
    monitor.stop();
    return ended;
}

bool EndToEndTest::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

bool EndToEndTest::waitForText(const std::function<QString()> &text, const QString &wanted, int timeoutMs)
{
    bool gaveUp = false;
    const bool found = waitFor(
        [&] {
            if (text().contains(wanted))
                return true;
            // A monitor that has ended writes nothing more; one last look
            // after it ended catches what it wrote on its way out.
            gaveUp = !monitor.running();
            return gaveUp;
        },
        timeoutMs);
    // If the monitor ended, the wait returns true with gaveUp set. Only the final look then
    // decides: text that arrived in that last write still counts as found.
    return found && (!gaveUp || text().contains(wanted));
}

bool EndToEndTest::waitForLogLine(const QString &text, int timeoutMs)
{
    return waitForText([this] { return logText(); }, text, timeoutMs);
}

bool EndToEndTest::waitForErrorLogLine(const QString &text, int timeoutMs)
{
    return waitForText([this] { return errorLogText(); }, text, timeoutMs);
}

bool EndToEndTest::waitForFile(const QString &relative, int timeoutMs)
{
    return waitFor([&] { return QFile::exists(path(relative)); }, timeoutMs);
}

bool EndToEndTest::waitForSimFrame(const QString &hex, int times, int timeoutMs)
{
    // Counts exact matches in the received frames, so hex must be spelled as frames() gives it,
    // spaces included.
    return waitFor([&] { return sim.frames().count(hex) >= times; }, timeoutMs);
}

QString EndToEndTest::logText() const
{
    return filesText(path(QString::fromLatin1(kLogFolder)), QStringLiteral("log*.log"));
}

QString EndToEndTest::earlierLogText() const
{
    return filesText(path(QString::fromLatin1(kLogFolder)), QStringLiteral("glog_*.txt"));
}

QString EndToEndTest::errorLogText() const
{
    return filesText(path(QString::fromLatin1(kLogFolder)), QStringLiteral("ERROR_*.log"));
}

QList<QVariantList> EndToEndTest::queryDb(const QString &relative, const QString &sql) const
{
    QList<QVariantList> rows;
    const QString connection = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path(relative));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // The existence check comes first, so a missing file is warned about instead of opened.
        // The read-only option keeps this look from writing to the database.
        if (!QFile::exists(path(relative)) || !db.open()) {
            qWarning("cannot open %s: %s", qUtf8Printable(relative), qUtf8Printable(db.lastError().text()));
        } else {
            QSqlQuery query(db);
            // A failed query is only warned about; next() then yields nothing, and the caller gets
            // no rows.
            if (!query.exec(sql))
                qWarning("%s on %s: %s", qUtf8Printable(sql), qUtf8Printable(relative),
                         qUtf8Printable(query.lastError().text()));
            while (query.next()) {
                QVariantList row;
                for (int i = 0; i < query.record().count(); ++i)
                    row << query.value(i);
                rows << row;
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

quint16 EndToEndTest::freeLoopbackPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose. The probe closes when the method returns, so the port is not
    // held, and 0 comes back when listening fails.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}
