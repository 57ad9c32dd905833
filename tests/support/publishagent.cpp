/*
 * Manages one agent folder under a working-folder root: install copies the built simulator there,
 * setBehaviour writes its agent.json, and the readers parse the files the agent writes. The
 * readers are layered: records parses frames.log line by line, frames filters by event and
 * connection, texts keeps text-frame payloads, and envelopes parses those. runningPid accepts the
 * pid file only while that process still runs this folder's executable, which kill and the
 * destructor rely on. publishConfigText builds the config JSON the agent is pointed at.
 */
#include "publishagent.h"

#include "workdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <csignal>
#include <sys/types.h>

namespace {

constexpr char kAgentFolder[] = "pelmora/qaltix_publish";
constexpr char kAgentName[] = "qaltix_publish.exe";

// An unreadable or missing file reads as empty, so the readers see no records and runningPid sees
// pid 0.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

PublishAgentFolder::PublishAgentFolder(const QString &root)
    : root(root)
{
}

PublishAgentFolder::~PublishAgentFolder()
{
    kill();
}

QString PublishAgentFolder::folder() const
{
    return QDir(root).filePath(QLatin1String(kAgentFolder));
}

QString PublishAgentFolder::executable() const
{
    return QDir(folder()).filePath(QLatin1String(kAgentName));
}

bool PublishAgentFolder::install() const
{
    const QString built = QDir(binDir()).filePath(QStringLiteral("publish-agent-sim"));
    // QFile::copy does not overwrite, so installing twice into the same folder returns false.
    if (!QDir().mkpath(folder()) || !QFile::copy(built, executable()))
        return false;
    // Owner read, write and execute, group read and execute, nothing for others.
    return QFile::setPermissions(executable(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                   | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                   | QFileDevice::ExeGroup);
}

void PublishAgentFolder::setBehaviour(const QByteArray &json) const
{
    // Creates the folder itself, so the behaviour can be written before install.
    QDir().mkpath(folder());
    QFile file(QDir(folder()).filePath(QStringLiteral("agent.json")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(json);
}

qint64 PublishAgentFolder::runningPid() const
{
    // A missing file or non-numeric text converts to 0 and is rejected below.
    const qint64 pid = readBytes(QDir(folder()).filePath(QStringLiteral("agent.pid"))).trimmed().toLongLong();
    if (pid <= 0)
        return 0;
    // Only a process that still runs this folder's agent file is ours.
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    const QByteArray stat = readBytes(QStringLiteral("/proc/%1/stat").arg(pid));
    // The state letter follows the last ')', since the process name in parentheses may hold spaces
    // or ')'; in "42 (x) Z 1", close+2 is 'Z'. A stat file too short or unreadable counts as
    // ended.
    const int close = stat.lastIndexOf(')');
    const bool zombie = close < 0 || close + 2 >= stat.size() || stat.at(close + 2) == 'Z';
    if (zombie || exe != QFileInfo(executable()).canonicalFilePath())
        return 0;
    return pid;
}

void PublishAgentFolder::kill() const
{
    if (const qint64 pid = runningPid())
        ::kill(pid_t(pid), SIGKILL);
}

QList<QJsonObject> PublishAgentFolder::records() const
{
    QList<QJsonObject> lines;
    // Lines that are not JSON objects, such as the empty piece after a final newline, are dropped.
    for (const QByteArray &line : readBytes(QDir(folder()).filePath(QStringLiteral("frames.log"))).split('\n')) {
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            lines.append(document.object());
    }
    return lines;
}

QList<QJsonObject> PublishAgentFolder::frames(int connection) const
{
    QList<QJsonObject> found;
    for (const QJsonObject &line : records()) {
        if (line.value(QStringLiteral("event")) == QLatin1String("frame")
            && (connection == 0 || line.value(QStringLiteral("connection")).toInt() == connection))
            found.append(line);
    }
    return found;
}

QStringList PublishAgentFolder::texts(int connection) const
{
    QStringList found;
    for (const QJsonObject &frame : frames(connection)) {
        // Close (8) and ping (9) frames are skipped here.
        if (frame.value(QStringLiteral("opcode")).toInt() == kTextOpcode)
            found.append(frame.value(QStringLiteral("payload")).toString());
    }
    return found;
}

QList<QJsonObject> PublishAgentFolder::envelopes(int connection) const
{
    QList<QJsonObject> found;
    for (const QString &text : texts(connection))
        found.append(QJsonDocument::fromJson(text.toUtf8()).object());
    return found;
}

QList<int> PublishAgentFolder::connections() const
{
    QList<int> numbers;
    for (const QJsonObject &line : records()) {
        // One entry per "open" event, in file order.
        if (line.value(QStringLiteral("event")) == QLatin1String("open"))
            numbers.append(line.value(QStringLiteral("connection")).toInt());
    }
    return numbers;
}

QByteArray publishConfigText(quint16 port, bool enable, const QString &deviceName, int cameraNum, int sendPicture)
{
    QJsonObject iot{{QStringLiteral("enable"), enable},
                    {QStringLiteral("local_iot_process_port"), int(port)},
                    {QStringLiteral("device_name"), deviceName},
                    {QStringLiteral("camera_num"), cameraNum},
                    {QStringLiteral("is_send_picture"), sendPicture}};
    // The section sits under the key "Iot2Bean" at the top level.
    return QJsonDocument(QJsonObject{{QStringLiteral("Iot2Bean"), iot}}).toJson();
}
