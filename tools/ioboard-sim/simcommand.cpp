#include "simcommand.h"

#include "ioframe.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int kHexBase = 16;
constexpr int kBinaryBase = 2;
constexpr int kDecimalBase = 10;

QStringList words(const QString &line)
{
    QString text = line;
    const int comment = text.indexOf(QLatin1Char('#'));
    if (comment >= 0)
        text.truncate(comment);
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

SimCommand parseWords(const QStringList &parts, QString *error)
{
    SimCommand command;
    if (parts.isEmpty())
        return command;
    const QString verb = parts.at(0).toLower();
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
        if (!parseNumber(parts.at(1), &command.value) || command.value < 1 || command.value > kIoWordBits
            || !parseNumber(parts.at(2), &level) || level > 1) {
            *error = QStringLiteral("'in' takes an input 1..10 and a level 0 or 1");
            return command;
        }
        command.on = level == 1;
        command.kind = SimCommand::SetInput;
    } else if (verb == QLatin1String("fault")) {
        if (!need(2))
            return command;
        const QString fault = parts.at(1).toLower();
        if (fault == QLatin1String("checksum"))
            command.kind = SimCommand::FaultChecksum;
        else if (fault == QLatin1String("split"))
            command.kind = SimCommand::FaultSplit;
        else if (fault == QLatin1String("noise"))
            command.kind = SimCommand::FaultNoise;
        else
            *error = QStringLiteral("unknown fault '%1' (checksum, split, noise)").arg(fault);
    } else if (verb == QLatin1String("silent")) {
        if (!need(2))
            return command;
        const QString flag = parts.at(1).toLower();
        if (flag != QLatin1String("on") && flag != QLatin1String("off")) {
            *error = QStringLiteral("'silent' takes on or off");
            return command;
        }
        command.value = flag == QLatin1String("on") ? 1 : 0;
        command.kind = SimCommand::Silent;
    } else if (verb == QLatin1String("status")) {
        if (need(1))
            command.kind = SimCommand::Status;
    } else if (verb == QLatin1String("quit")) {
        if (need(1))
            command.kind = SimCommand::Quit;
    } else {
        *error = QStringLiteral("unknown command '%1'").arg(verb);
    }
    return command;
}

}  // namespace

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
        if (!parseNumber(parts.takeFirst(), &atMs)) {
            problems->append(QStringLiteral("%1:%2: a line starts with its time in ms").arg(path).arg(lineNumber));
            continue;
        }
        QString error;
        const SimCommand command = parseWords(parts, &error);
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
