#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// The fake publishing agent (tools/publish-agent-sim) installed where the
// monitor looks for its agent, "pelmora/qaltix_publish/qaltix_publish.exe"
// under a working folder, and read back from its records.
class PublishAgentFolder
{
public:
    explicit PublishAgentFolder(const QString &root);
    // Ends an agent still running from this folder (the monitor starts it
    // detached, so nobody else would).
    ~PublishAgentFolder();

    // Copies the agent there with its exec bit; false when it is not built.
    bool install() const;
    // "agent.json": how the agent answers pings (see the tool's README).
    void setBehaviour(const QByteArray &json) const;

    QString folder() const;
    QString executable() const;

    // The agent's process id from "agent.pid" while that process still runs
    // our agent; 0 otherwise.
    qint64 runningPid() const;
    // SIGKILL to the agent of this folder, if it runs.
    void kill() const;

    // Every line of "frames.log".
    QList<QJsonObject> records() const;
    // The frames of connection `n` (all connections for 0), in order.
    QList<QJsonObject> frames(int connection = 0) const;
    // The envelopes received as text frames, parsed, in order.
    QList<QJsonObject> envelopes(int connection = 0) const;
    // Raw text of the text frames, in order.
    QStringList texts(int connection = 0) const;
    // Numbers of the connections that were opened.
    QList<int> connections() const;

    static constexpr int kTextOpcode = 1;
    static constexpr int kCloseOpcode = 8;
    static constexpr int kPingOpcode = 9;

private:
    QString root;
};

// A "pelmora/config.json" whose IoT section names `port` (and enables the
// bean when `enable`), the way the agent and the manager read it.
QByteArray publishConfigText(quint16 port, bool enable, const QString &deviceName = QString(), int cameraNum = 0,
                             int sendPicture = 0);
