// Rules of the source tree that no compiler enforces, read from the files:
// the output word is written in src/control/cycle/interlock.cpp alone (the
// IO link only carries it to its thread), the status lamps by the cycle's
// StatusLamps alone, and no screen decides an operator rule the cycle owns
// (the safety door, the NG hold, whether detection runs).
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

const QString kSourceRoot = QStringLiteral(MOULD_SOURCE_DIR "/src");

// The file without its comments and the contents of its string and
// character literals (lines kept, so a finding names its line).
QString codeOnly(const QString &text)
{
    QString out;
    out.reserve(text.size());
    enum { Code, LineComment, BlockComment, String, Char } state = Code;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
                state = LineComment;
                ++i;
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                state = BlockComment;
                ++i;
            } else {
                if (c == QLatin1Char('"'))
                    state = String;
                else if (c == QLatin1Char('\''))
                    state = Char;
                out += c;
            }
            break;
        case LineComment:
            if (c == QLatin1Char('\n')) {
                state = Code;
                out += c;
            }
            break;
        case BlockComment:
            if (c == QLatin1Char('\n'))
                out += c;
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                state = Code;
                ++i;
            }
            break;
        case String:
        case Char:
            if (c == QLatin1Char('\\')) {
                ++i;
            } else if (c == (state == String ? QLatin1Char('"') : QLatin1Char('\''))) {
                state = Code;
                out += c;
            } else if (c == QLatin1Char('\n')) {
                out += c;
            }
            break;
        }
    }
    return out;
}

struct SourceFile {
    QString path;  // under src/
    QString code;
};

QList<SourceFile> sources(const QString &folder = QString())
{
    QList<SourceFile> files;
    const QDir root(kSourceRoot);
    QDirIterator it(root.filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files.append({root.relativeFilePath(file.fileName()), codeOnly(QString::fromUtf8(file.readAll()))});
    }
    return files;
}

int lineOf(const QString &code, int offset)
{
    return code.left(offset).count(QLatin1Char('\n')) + 1;
}

// The text of each line of `code` that `pattern` matches, with its number.
QStringList matchingLines(const SourceFile &file, const QRegularExpression &pattern)
{
    QStringList found;
    const QStringList lines = file.code.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        if (pattern.match(lines.at(n)).hasMatch())
            found << QStringLiteral("%1:%2: %3").arg(file.path).arg(n + 1).arg(lines.at(n).trimmed());
    }
    return found;
}

// The bodies of the functions a file defines (namespaces looked into), each
// with the line its body starts on.
struct Body {
    int line;
    QString text;
};

QList<Body> functionBodies(const QString &code)
{
    QList<Body> bodies;
    QList<bool> transparent;  // per open brace: a namespace's
    int depth = 0;            // braces open, namespaces not counted
    int start = -1;
    int statementStart = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('{')) {
            const bool isNamespace =
                depth == 0 && code.mid(statementStart, i - statementStart).contains(QLatin1String("namespace"));
            transparent.append(isNamespace);
            if (isNamespace)
                statementStart = i + 1;
            else if (depth++ == 0)
                start = i;
        } else if (c == QLatin1Char('}')) {
            if (transparent.isEmpty())
                continue;
            if (!transparent.takeLast() && --depth == 0 && start >= 0) {
                bodies.append({lineOf(code, start), code.mid(start, i - start + 1)});
                start = -1;
            }
            if (depth == 0)
                statementStart = i + 1;
        } else if (c == QLatin1Char(';') && depth == 0) {
            statementStart = i + 1;
        }
    }
    return bodies;
}

// Calls that write the output word: the link's word functions, the shared
// word the IO thread sends, and the engine's own setters of a bit.
const QRegularExpression kOutputWrite(
    QStringLiteral(R"(\b(setOutputBit|buildOutputWord|publishOutputs|setSharedOutputWord|setOutput)\s*\()"));

TEST(SourceRules, TheOutputWordIsWrittenOnlyByTheInterlockRules)
{
    // Where the words may stand besides the rules themselves: the link's
    // and the shared words' declarations and definitions, the one hand-over
    // to the IO thread, and the engine's private declarations.
    const QRegularExpression declaration(
        QStringLiteral(R"(^\s*(static\s+)?(void|bool|quint32)\s+\w+\s*\([^;{]*\)\s*(const\s*)?;\s*$)"));
    const QRegularExpression definition(
        QStringLiteral(R"(^(void|bool|quint32)\s+(ControlPort|IoSharedWords)::\w+\s*\([^;]*\)\s*(const\s*)?$)"));
    const QRegularExpression handOver(QStringLiteral(R"(^\s*words\.setSharedOutputWord\(outWord, release\);\s*$)"));
    const QStringList declaringFiles{QStringLiteral("control/controlport.h"), QStringLiteral("control/iosharedwords.h"),
                                     QStringLiteral("control/cycle/cycleengine.h")};
    const QStringList definingFiles{QStringLiteral("control/controlport.cpp"),
                                    QStringLiteral("control/iosharedwords.cpp")};

    QStringList writes;
    const QList<SourceFile> files = sources();
    ASSERT_FALSE(files.isEmpty()) << "no source under " << qPrintable(kSourceRoot);
    for (const SourceFile &file : files) {
        if (file.path == QLatin1String("control/cycle/interlock.cpp"))
            continue;
        const QStringList lines = file.code.split(QLatin1Char('\n'));
        for (int n = 0; n < lines.size(); ++n) {
            const QString &line = lines.at(n);
            if (!kOutputWrite.match(line).hasMatch())
                continue;
            if (declaringFiles.contains(file.path) && declaration.match(line).hasMatch())
                continue;
            if (definingFiles.contains(file.path)
                && (definition.match(line).hasMatch() || handOver.match(line).hasMatch()))
                continue;
            writes << QStringLiteral("%1:%2: %3").arg(file.path).arg(n + 1).arg(line.trimmed());
        }
    }
    EXPECT_TRUE(writes.isEmpty()) << "the output word written outside src/control/cycle/interlock.cpp:\n"
                                  << qPrintable(writes.join(QLatin1Char('\n')));
}

// The status lamps are written through the GPIO library in one place, the
// LampWriter of the engine's StatusLamps, in its own thread: no screen or
// timer elsewhere writes or blinks one.
TEST(SourceRules, TheStatusLampsAreWrittenOnlyByTheCyclesStatusLamps)
{
    const QRegularExpression lampWrite(QStringLiteral(R"(\b(writeOutput|GpioWriteFn)\s*\()"));
    const QRegularExpression declaration(QStringLiteral(R"(^\s*void\s+writeOutput\s*\([^;{]*\)\s*;\s*$)"));
    const QRegularExpression definition(QStringLiteral(R"(^void\s+writeOutput\s*\([^;]*\)\s*$)"));
    const QRegularExpression libraryCall(QStringLiteral(R"(^\s*if \(GpioWriteFn\(channel, level\) != 1\)\s*$)"));
    QStringList writes;
    for (const SourceFile &file : sources()) {
        if (file.path == QLatin1String("control/lampwriter.cpp"))
            continue;
        for (const QString &line : matchingLines(file, lampWrite)) {
            const QString code = line.section(QStringLiteral(": "), 1);
            if (file.path == QLatin1String("control/gpio.h") && declaration.match(code).hasMatch())
                continue;
            if (file.path == QLatin1String("control/gpio.cpp")
                && (definition.match(code).hasMatch() || libraryCall.match(code).hasMatch()))
                continue;
            writes << line;
        }
    }
    EXPECT_TRUE(writes.isEmpty()) << "a status lamp written outside src/control/lampwriter.cpp:\n"
                                  << qPrintable(writes.join(QLatin1Char('\n')));
}

const QStringList kScreenFolders{QStringLiteral("views"),    QStringLiteral("mainwindow"),
                                 QStringLiteral("settings"), QStringLiteral("widgets"),
                                 QStringLiteral("resultscreens"), QStringLiteral("app")};

// Whether the safety door opened is the cycle's to know and to judge
// ("open the door first"); a screen shows the cycle's answer. Only the
// settings pages touch the door's setting, to edit it.
TEST(SourceRules, NoScreenReadsTheSafetyDoor)
{
    const QRegularExpression door(QStringLiteral(R"(\b(SafetyDoorOpened|safetyDoorOpened)\b)"));
    const QRegularExpression doorSetting(QStringLiteral(R"(\bdoorClearsAlarm\b)"));
    QStringList found;
    for (const QString &folder : kScreenFolders) {
        for (const SourceFile &file : sources(folder)) {
            found << matchingLines(file, door);
            if (folder != QLatin1String("settings"))
                found << matchingLines(file, doorSetting);
        }
    }
    found.removeDuplicates();
    EXPECT_TRUE(found.isEmpty()) << "screens reading the safety door:\n" << qPrintable(found.join(QLatin1Char('\n')));
}

// A screen that sends a command the cycle refuses during an NG hold (a
// stop, a template learning, the teaching page, letting a held mould go,
// the settings) does not look at the hold to decide it first: it asks the
// cycle.
TEST(SourceRules, NoScreenDecidesACommandByTheNgHold)
{
    const QRegularExpression command(QStringLiteral(
        R"(\b(stopDetection|startLearning|skipHeldPosition|skipHeldCamera)\s*\(|\bsetEditPage\s*\(\s*true\b)"
        R"(|\bSystemParamDialog\s+\w+\s*[;({])"));
    // Either way round, and asked either way: "is held" and "is not held"
    // decide alike.
    const QRegularExpression holdTest(QStringLiteral(
        R"([=!]=\s*(ScreenNgHold|CameraViewState::NgHold)\b|\b(ScreenNgHold|CameraViewState::NgHold)\s*[=!]=)"));
    QStringList found;
    for (const QString &folder : kScreenFolders) {
        for (const SourceFile &file : sources(folder)) {
            for (const Body &body : functionBodies(file.code)) {
                const QRegularExpressionMatch test = holdTest.match(body.text);
                if (test.hasMatch() && command.match(body.text).hasMatch())
                    found << QStringLiteral("%1:%2").arg(file.path).arg(body.line + lineOf(body.text, test.capturedStart()) - 1);
            }
        }
    }
    EXPECT_TRUE(found.isEmpty()) << "screens deciding a command by the NG hold:\n"
                                 << qPrintable(found.join(QLatin1Char('\n')));
}

// Whether the start/stop button starts or stops detection is the cycle's to
// say on its own state: a screen that starts or stops detection does not
// decide which by the run state it shows.
TEST(SourceRules, NoScreenDecidesStartOrStopByTheRunStateItShows)
{
    const QRegularExpression command(QStringLiteral(R"(\b(startDetection|stopDetection|pressStartStop)\s*\()"));
    const QRegularExpression runState(QStringLiteral(R"(\b(detectionShownRunning|runState)\b)"));
    QStringList found;
    for (const QString &folder : kScreenFolders) {
        for (const SourceFile &file : sources(folder)) {
            for (const Body &body : functionBodies(file.code)) {
                const QRegularExpressionMatch read = runState.match(body.text);
                if (read.hasMatch() && command.match(body.text).hasMatch())
                    found << QStringLiteral("%1:%2").arg(file.path).arg(body.line + lineOf(body.text, read.capturedStart()) - 1);
            }
        }
    }
    EXPECT_TRUE(found.isEmpty()) << "screens deciding start or stop by the run state they show:\n"
                                 << qPrintable(found.join(QLatin1Char('\n')));
}

}  // namespace
