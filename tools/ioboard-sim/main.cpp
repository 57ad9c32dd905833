// ioboard-sim: the IO board on a pseudo-terminal.
//
//   ioboard-sim [--link PATH] [--script FILE | --cycle SECONDS] [--inputs WORD]
//               [--output-idle MASK] [--hold-seconds S] [--door-seconds S]
//               [--no-pace] [--verbose]
//
// Prints "DEVICE <path>" (the path to give the monitor, MOULD_IO_PORT) and
// "PTY <slave>", then one time-stamped line per received frame, per change
// of the outputs or inputs, and per fault. Commands on standard input (see
// simcommand.h) work in every mode.

#include "boardsimulator.h"
#include "control/iocodec/ioframe.h"
#include "machinemodel.h"
#include "ptydevice.h"
#include "simcommand.h"
#include "serialline.h"
#include "simlog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// One read's worth of standard input; a longer line builds up in pending across reads.
constexpr int kStdinChunkBytes = 512;

// Applies one command to the board; false when the simulator should end.
bool apply(BoardSimulator &board, const SimCommand &command, const QString &source)
{
    // Each case maps to one BoardSimulator call; `source` only labels input changes in the log.
    switch (command.kind) {
    case SimCommand::SetInputs:
        board.setInputs(static_cast<quint16>(command.value), source);
        break;
    case SimCommand::SetInput:
        board.setInput(static_cast<int>(command.value), command.on, source);
        break;
    case SimCommand::Fault:
        board.armFault(command.fault);
        break;
    case SimCommand::StuckEcho:
        board.setEchoStuck(command.on);
        break;
    case SimCommand::Silent:
        board.setSilent(command.on);
        break;
    case SimCommand::Status:
        board.logStatus();
        break;
    case SimCommand::Play:
        // Standard input plays it (StdinCommands); a script cannot.
        break;
    case SimCommand::Quit:
        // Quit is the only case that returns false.
        return false;
    case SimCommand::None:
        break;
    }
    return true;
}

// Reads commands line by line from standard input without blocking the
// board; end of input just stops listening. `play` hands its script to
// `playScript`.
class StdinCommands : public QObject
{
public:
    // `play` gets the path of each play command in place of apply().
    StdinCommands(BoardSimulator *simulator, std::function<void(const QString &)> playScript, QObject *parent)
        : QObject(parent)
        , board(simulator)
        , play(std::move(playScript))
        , notifier(STDIN_FILENO, QSocketNotifier::Read, this)
    {
        // The notifier fires whenever standard input is readable, which includes end of input.
        connect(&notifier, &QSocketNotifier::activated, this, [this] { slotReadable(); });
    }

private:
    void slotReadable()
    {
        char chunk[kStdinChunkBytes];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // Interrupted or not-yet-ready reads are retried on the next notification.
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // End of input or any other read error disables the notifier, since a closed input would
        // keep reporting readable; the board keeps running.
        if (got <= 0) {
            notifier.setEnabled(false);
            return;
        }
        // A partial line stays in pending until its newline arrives.
        pending.append(chunk, static_cast<int>(got));
        int end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            // trimmed() also strips a trailing carriage return, so CRLF input parses like LF.
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            QString error;
            const SimCommand command = SimCommand::parse(line, &error);
            // A line that does not parse is logged and skipped; the lines after it still run.
            if (!error.isEmpty()) {
                SimLog::line("ERROR", error);
                continue;
            }
            if (command.kind == SimCommand::Play) {
                play(command.path);
                continue;
            }
            // quit() only asks the event loop to end; the remaining lines of this chunk are still
            // applied.
            if (!apply(*board, command, QStringLiteral("stdin")))
                QCoreApplication::quit();
        }
    }

    BoardSimulator *const board;
    const std::function<void(const QString &)> play;
    QSocketNotifier notifier;
    QByteArray pending;
};

// Plays a script's timeline against the clock of the simulator's start.
class ScriptPlayer : public QObject
{
public:
    // Entry times are ms after start(); the player keeps its own copy of the list.
    ScriptPlayer(BoardSimulator *simulator, QList<ScriptEntry> scriptEntries, QObject *parent)
        : QObject(parent)
        , board(simulator)
        , entries(std::move(scriptEntries))
    {
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, [this] { slotDue(); });
    }

    void start()
    {
        clock.start();
        scheduleNext();
    }

private:
    void slotDue()
    {
        // Applies every entry already due, so entries sharing a time or falling behind run in one
        // go, in list order.
        while (next < entries.size() && entries.at(next).atMs <= clock.elapsed()) {
            // A quit entry ends the application and stops all further scheduling.
            if (!apply(*board, entries.at(next).command, QStringLiteral("script"))) {
                QCoreApplication::quit();
                return;
            }
            ++next;
        }
        scheduleNext();
    }

    void scheduleNext()
    {
        if (next >= entries.size()) {
            SimLog::line("SCRIPT", QStringLiteral("done"));
            return;
        }
        // Single-shot for the time left to the next entry, 0 when overdue; a wake-up before the
        // entry is due applies nothing and re-arms for the rest.
        timer.start(static_cast<int>(qMax<qint64>(0, entries.at(next).atMs - clock.elapsed())));
    }

    BoardSimulator *const board;
    const QList<ScriptEntry> entries;
    int next = 0;
    QTimer timer;
    QElapsedTimer clock;
};

// Logs the message as an ERROR line and gives the exit code main returns.
int fail(const QString &message)
{
    SimLog::line("ERROR", message);
    return 1;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ioboard-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays the monitor's IO board on a pseudo-terminal. Commands on standard input: "
        "inputs WORD | in N 0|1 | fault checksum|tail|split|noise | fault length N | fault late MS | "
        "fault trickle MS | fault flood N | fault unsolicited N | stuck-echo on|off | silent on|off | status | quit"));
    parser.addHelpOption();
    const QCommandLineOption linkOption(QStringLiteral("link"),
                                        QStringLiteral("Publish the device as this fixed path (symbolic link)."),
                                        QStringLiteral("path"));
    const QCommandLineOption scriptOption(
        QStringLiteral("script"), QStringLiteral("Timeline of commands: '<ms after start> <command>' per line."),
        QStringLiteral("file"));
    const QCommandLineOption cycleOption(QStringLiteral("cycle"),
                                         QStringLiteral("Run a moulding machine with cycles of this length."),
                                         QStringLiteral("seconds"));
    const QCommandLineOption inputsOption(QStringLiteral("inputs"), QStringLiteral("Input word at start."),
                                          QStringLiteral("word"), QStringLiteral("0"));
    const QCommandLineOption idleOption(QStringLiteral("output-idle"),
                                        QStringLiteral("Idle levels of the outputs, for the machine model."),
                                        QStringLiteral("mask"), QStringLiteral("0x3FF"));
    const QCommandLineOption holdOption(QStringLiteral("hold-seconds"),
                                        QStringLiteral("Alarm time before the model's operator opens the door."),
                                        QStringLiteral("seconds"), QStringLiteral("3"));
    const QCommandLineOption doorOption(QStringLiteral("door-seconds"),
                                        QStringLiteral("How long the model's operator keeps the door open."),
                                        QStringLiteral("seconds"), QStringLiteral("2"));
    const QCommandLineOption noPaceOption(
        QStringLiteral("no-pace"), QStringLiteral("Send replies at once instead of at the line rate (115200 8N1)."));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"), QStringLiteral("Log every reply too."));
    parser.addOptions({linkOption, scriptOption, cycleOption, inputsOption, idleOption, holdOption, doorOption,
                       noPaceOption, verboseOption});
    parser.process(app);

    // Both would drive the board, so only one of them may be given.
    if (parser.isSet(scriptOption) && parser.isSet(cycleOption))
        return fail(QStringLiteral("--script and --cycle exclude each other"));
    quint32 startInputs = 0;
    quint32 outputIdle = 0;
    // Values above kIoWordMask are refused; the idle mask is checked even when no model will use
    // it.
    if (!parseNumber(parser.value(inputsOption), &startInputs) || startInputs > kIoWordMask)
        return fail(QStringLiteral("--inputs takes a 10-bit word"));
    if (!parseNumber(parser.value(idleOption), &outputIdle) || outputIdle > kIoWordMask)
        return fail(QStringLiteral("--output-idle takes a 10-bit mask"));

    PtyDevice device;
    QString error;
    if (!device.open(&error))
        return fail(QStringLiteral("no pseudo-terminal: ") + error);
    // The monitor is told the published link when there is one, otherwise the slave path.
    QString devicePath = device.slavePath();
    if (parser.isSet(linkOption)) {
        if (!device.publishLink(parser.value(linkOption), &error))
            return fail(QStringLiteral("cannot publish %1: %2").arg(parser.value(linkOption), error));
        devicePath = parser.value(linkOption);
    }

    // Replies are paced at the line rate unless --no-pace is given.
    SerialLine line(&device, !parser.isSet(noPaceOption));
    if (!line.open(&error))
        return fail(QStringLiteral("no line timer: ") + error);
    BoardSimulator board(&device, &line, parser.isSet(verboseOption));
    // Logged as a change from 0 only when the start word is nonzero.
    board.setInputs(static_cast<quint16>(startInputs), QStringLiteral("start"));

    std::unique_ptr<MachineModel> model;
    std::unique_ptr<ScriptPlayer> script;
    if (parser.isSet(cycleOption)) {
        MachineModel::Settings settings;
        bool ok = false;
        // The cycle must be above 0; hold and door times may be 0.
        settings.cycleSeconds = parser.value(cycleOption).toDouble(&ok);
        if (!ok || settings.cycleSeconds <= 0)
            return fail(QStringLiteral("--cycle takes a positive number of seconds"));
        settings.holdSeconds = parser.value(holdOption).toDouble(&ok);
        if (!ok || settings.holdSeconds < 0)
            return fail(QStringLiteral("--hold-seconds takes a number of seconds"));
        settings.doorOpenSeconds = parser.value(doorOption).toDouble(&ok);
        if (!ok || settings.doorOpenSeconds < 0)
            return fail(QStringLiteral("--door-seconds takes a number of seconds"));
        settings.outputIdle = static_cast<quint16>(outputIdle);
        // With --cycle, start() below replaces the --inputs word with
        // MachineModel::kRestingInputs.
        model = std::make_unique<MachineModel>(&board, settings);
    } else if (parser.isSet(scriptOption)) {
        QList<ScriptEntry> entries;
        QStringList problems;
        // Problems are logged even when the script loads; only a failed load ends the program.
        const bool loaded = loadScript(parser.value(scriptOption), &entries, &problems);
        for (const QString &problem : problems)
            SimLog::line("ERROR", problem);
        if (!loaded)
            return 1;
        // Not started yet: its clock begins after the DEVICE line.
        script = std::make_unique<ScriptPlayer>(&board, entries, nullptr);
    }
    // A script played from standard input counts its times from the command
    // and replaces one played before.
    std::unique_ptr<ScriptPlayer> played;
    StdinCommands commands(
        &board,
        [&board, &played](const QString &path) {
            QList<ScriptEntry> entries;
            QStringList problems;
            const bool loaded = loadScript(path, &entries, &problems);
            for (const QString &problem : problems)
                SimLog::line("ERROR", problem);
            if (!loaded)
                return;
            SimLog::line("SCRIPT", QStringLiteral("playing %1").arg(path));
            // Assigning a new player destroys the previous one with its timer, so the earlier
            // script stops at whatever entry it had reached.
            played = std::make_unique<ScriptPlayer>(&board, entries, nullptr);
            played->start();
        },
        nullptr);

    // Printed only once the device, line and board are ready; PTY below is always the slave path,
    // even when DEVICE is a link.
    SimLog::line("DEVICE", devicePath);
    SimLog::line("PTY", device.slavePath());
    // Model and script start after the DEVICE line, so their clocks count from then.
    if (model)
        model->start();
    if (script)
        script->start();
    return app.exec();
}
