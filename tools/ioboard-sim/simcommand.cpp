/*
 * Turns text into SimCommand values. words strips a '#' comment and splits on whitespace,
 * parseWords checks the verb and its arguments, and parseFault checks a fault name and its number
 * against kFaults. Lines from standard input go through SimCommand::parse. loadScript runs the
 * same parser on script lines after taking each line's leading time, then sorts the result. Every
 * number goes through parseNumber, so 0x, 0b and decimal forms work everywhere.
 */
#include "simcommand.h"

#include "control/iocodec/ioframe.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int kHexBase = 16;
constexpr int kBinaryBase = 2;
constexpr int kDecimalBase = 10;

constexpr char kFaultNames[] = "checksum, tail, length N, split, noise, late MS, trickle MS, flood N, unsolicited N";

// What each fault's number may be; a fault without a number has none.
struct FaultCommand {
    BoardFault::Kind kind;
    bool takesAmount;
    int least;
    int most;
    const char *unit;
};

constexpr int kLongestReply = 16;
constexpr int kShortestReply = 3;  // head, checksum, tail
constexpr int kLongestLateMs = 60000;
constexpr int kSlowestTrickleMs = 10000;
constexpr int kLargestFlood = 1 << 20;
constexpr int kMostUnsolicited = 1000;
// Searched by name in parseFault; the first row whose name matches decides the rules for the
// number.
constexpr FaultCommand kFaults[] = {
    {BoardFault::BadChecksum, false, 0, 0, ""},
    {BoardFault::WrongTail, false, 0, 0, ""},
    {BoardFault::WrongLength, true, kShortestReply, kLongestReply, "bytes"},
    {BoardFault::SplitFrame, false, 0, 0, ""},
    {BoardFault::NoiseBytes, false, 0, 0, ""},
    {BoardFault::LateReply, true, 1, kLongestLateMs, "ms"},
    {BoardFault::ByteTrickle, true, 1, kSlowestTrickleMs, "ms"},
    {BoardFault::NoiseFlood, true, 1, kLargestFlood, "bytes"},
    {BoardFault::Unsolicited, true, 1, kMostUnsolicited, "replies"},
};

// parts holds the fault name and its argument, without the word 'fault'. The name is compared in
// lower case with BoardFault::name of each row. For example, 'length 5' sets WrongLength with
// amount 5, while 'length' alone, 'length 2' or a length equal to kIoReplyBytes is refused with
// the allowed range in the error.
bool parseFault(const QStringList &parts, BoardFault *fault, QString *error)
{
    const QString name = parts.at(0).toLower();
    for (const FaultCommand &entry : kFaults) {
        if (name != QLatin1String(BoardFault::name(entry.kind)))
            continue;
        const int wanted = entry.takesAmount ? 2 : 1;
        if (parts.size() != wanted) {
            *error = entry.takesAmount ? QStringLiteral("'fault %1' takes a number of %2").arg(name, QLatin1String(entry.unit))
                                      : QStringLiteral("'fault %1' takes no argument").arg(name);
            return false;
        }
        fault->kind = entry.kind;
        fault->amount = 0;
        if (!entry.takesAmount)
            return true;
        quint32 amount = 0;
        // The number is read as unsigned, so a minus sign fails parsing rather than slipping under
        // the lower bound.
        if (!parseNumber(parts.at(1), &amount) || amount < static_cast<quint32>(entry.least)
            || amount > static_cast<quint32>(entry.most)
            || (entry.kind == BoardFault::WrongLength && amount == kIoReplyBytes)) {
            *error = QStringLiteral("'fault %1' takes %2..%3 %4%5")
                         .arg(name)
                         .arg(entry.least)
                         .arg(entry.most)
                         .arg(QLatin1String(entry.unit))
                         .arg(entry.kind == BoardFault::WrongLength ? QStringLiteral(", not %1").arg(kIoReplyBytes) : QString());
            return false;
        }
        fault->amount = static_cast<int>(amount);
        return true;
    }
    *error = QStringLiteral("unknown fault '%1' (%2)").arg(name, QLatin1String(kFaultNames));
    return false;
}

// Everything from the first '#' on is dropped, so a line holding only a comment or blanks gives an
// empty list.
QStringList words(const QString &line)
{
    QString text = line;
    const int comment = text.indexOf(QLatin1Char('#'));
    if (comment >= 0)
        text.truncate(comment);
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// An empty list gives None with no error. Any other failure also leaves kind at None but puts the
// reason in error, so callers tell a blank line from a bad one by error alone.
SimCommand parseWords(const QStringList &parts, QString *error)
{
    SimCommand command;
    if (parts.isEmpty())
        return command;
    const QString verb = parts.at(0).toLower();
    // The count includes the verb: 'in 3 1' has 3 parts.
    const auto need = [&](int count) {
        if (parts.size() == count)
            return true;
        *error = QStringLiteral("'%1' takes %2 argument(s)").arg(verb).arg(count - 1);
        return false;
    };
    if (verb == QLatin1String("inputs")) {
        if (!need(2))
            return command;
        if (!parseNumber(parts.at(1), &command.value) || command.value > kIoWordMask) {
            *error = QStringLiteral("input word '%1' is not a number of 10 bits").arg(parts.at(1));
            return command;
        }
        command.kind = SimCommand::SetInputs;
    } else if (verb == QLatin1String("in")) {
        if (!need(3))
            return command;
        quint32 level = 0;
        // Inputs are numbered 1..kIoWordBits, and the level must be exactly 0 or 1.
        if (!parseNumber(parts.at(1), &command.value) || command.value < 1 || command.value > kIoWordBits
            || !parseNumber(parts.at(2), &level) || level > 1) {
            *error = QStringLiteral("'in' takes an input 1..10 and a level 0 or 1");
            return command;
        }
        command.on = level == 1;
        command.kind = SimCommand::SetInput;
    } else if (verb == QLatin1String("fault")) {
        if (parts.size() < 2) {
            *error = QStringLiteral("'fault' names a fault (%1)").arg(kFaultNames);
            return command;
        }
        if (parseFault(parts.mid(1), &command.fault, error))
            command.kind = SimCommand::Fault;
    } else if (verb == QLatin1String("silent") || verb == QLatin1String("stuck-echo")) {
        if (!need(2))
            return command;
        const QString flag = parts.at(1).toLower();
        if (flag != QLatin1String("on") && flag != QLatin1String("off")) {
            *error = QStringLiteral("'%1' takes on or off").arg(verb);
            return command;
        }
        command.on = flag == QLatin1String("on");
        command.kind = verb == QLatin1String("silent") ? SimCommand::Silent : SimCommand::StuckEcho;
    } else if (verb == QLatin1String("status")) {
        if (need(1))
            command.kind = SimCommand::Status;
    } else if (verb == QLatin1String("play")) {
        if (!need(2))
            return command;
        command.path = parts.at(1);
        command.kind = SimCommand::Play;
    } else if (verb == QLatin1String("quit")) {
        if (need(1))
            command.kind = SimCommand::Quit;
    } else {
        *error = QStringLiteral("unknown command '%1'").arg(verb);
    }
    return command;
}

}  // namespace

// A 0x or 0b prefix, in either case, selects base 16 or 2, so '0x1F' and '0b11111' both give 31.
// value is written even when parsing fails, so callers must check the result first.
bool parseNumber(const QString &text, quint32 *value)
{
    bool ok = false;
    const QString lower = text.toLower();
    if (lower.startsWith(QLatin1String("0x")))
        *value = lower.mid(2).toUInt(&ok, kHexBase);
    else if (lower.startsWith(QLatin1String("0b")))
        *value = lower.mid(2).toUInt(&ok, kBinaryBase);
    else
        *value = lower.toUInt(&ok, kDecimalBase);
    return ok;
}

SimCommand SimCommand::parse(const QString &line, QString *error)
{
    return parseWords(words(line), error);
}

// Returns false only when the file cannot be opened. Bad lines are reported as 'path:line: reason'
// and skipped, and true still comes back. New entries go after whatever entries already holds, and
// the sort covers them all.
bool loadScript(const QString &path, QList<ScriptEntry> *entries, QStringList *problems)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        problems->append(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return false;
    }
    QTextStream in(&file);
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        QStringList parts = words(line);
        if (parts.isEmpty())
            continue;
        quint32 atMs = 0;
        // The time is the line's first word and takes the same number forms as commands, so '0x64
        // status' runs at 100 ms.
        if (!parseNumber(parts.takeFirst(), &atMs)) {
            problems->append(QStringLiteral("%1:%2: a line starts with its time in ms").arg(path).arg(lineNumber));
            continue;
        }
        QString error;
        const SimCommand command = parseWords(parts, &error);
        if (error.isEmpty() && command.kind == SimCommand::Play)
            error = QStringLiteral("'play' is a command of standard input, not of a script");
        // A line with a time but no command parses to None without an error, and it is reported as
        // 'no command'.
        if (!error.isEmpty() || command.kind == SimCommand::None) {
            problems->append(QStringLiteral("%1:%2: %3").arg(path).arg(lineNumber).arg(
                error.isEmpty() ? QStringLiteral("no command") : error));
            continue;
        }
        entries->append({static_cast<qint64>(atMs), command});
    }
    std::stable_sort(entries->begin(), entries->end(),
                     [](const ScriptEntry &a, const ScriptEntry &b) { return a.atMs < b.atMs; });
    return true;
}
