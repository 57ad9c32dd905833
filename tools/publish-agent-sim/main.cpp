// publish-agent-sim: a fake local publishing agent on loopback for the
// tests and for integrators (README.md).
#include "agentserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Used when neither --port nor a readable configuration value gives a port.
constexpr quint16 kDefaultPort = 10502;

// The monitor's configuration file lies one folder up from the agent's.
quint16 configuredPort(const QString &folder)
{
    // Resolved against `folder`, so a relative --dir still finds ../config.json from that folder.
    QFile file(QDir(folder).absoluteFilePath(QStringLiteral("../config.json")));
    if (!file.open(QIODevice::ReadOnly))
        return kDefaultPort;
    // Any missing step or value of another JSON type ends at the default through toInt's fallback.
    const int port = QJsonDocument::fromJson(file.readAll())
                         .object()
                         .value(QStringLiteral("Iot2Bean"))
                         .toObject()
                         .value(QStringLiteral("local_iot_process_port"))
                         .toInt(kDefaultPort);
    // Values outside 1..65535, e.g. 0 or 70000, fall back to the default instead of being cut to
    // 16 bits.
    return port > 0 && port <= 0xFFFF ? quint16(port) : kDefaultPort;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fake local publishing agent (WebSocket on 127.0.0.1)"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port (default: ../config.json, else 10502)."),
                      QStringLiteral("port")});
    parser.addOption({QStringLiteral("dir"), QStringLiteral("Folder of agent.json, frames.log (default: current)."),
                      QStringLiteral("dir")});
    parser.process(app);

    const QString folder = parser.isSet(QStringLiteral("dir")) ? parser.value(QStringLiteral("dir")) : QDir::currentPath();
    // An explicit --port wins over the configuration file; only the file's value gets the range
    // check above.
    const quint16 port = parser.isSet(QStringLiteral("port")) ? quint16(parser.value(QStringLiteral("port")).toUInt())
                                                              : configuredPort(folder);
    // Written before listen, so agent.pid is left behind even when listening fails and main
    // returns 1.
    QFile pid(QDir(folder).filePath(QStringLiteral("agent.pid")));
    if (pid.open(QIODevice::WriteOnly))
        pid.write(QByteArray::number(QCoreApplication::applicationPid()));
    pid.close();

    AgentServer agent(folder);
    if (!agent.listen(port))
        return 1;
    // The event loop runs until watch calls exit.
    return app.exec();
}
