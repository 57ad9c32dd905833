#include "linkfixture.h"

#include "agentprocess.h"
#include "publishreactor.h"
#include "systemcommand.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTest>

#include <csignal>

namespace {

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Ends the process only when this test program started it as its agent.
SystemCommand::Result killStartedAgent(const QString &program, const QStringList &arguments)
{
    SystemCommand::Result result;
    if (program == QLatin1String("kill") && arguments.size() == 2 && arguments.at(0) == QLatin1String("-KILL")) {
        const qint64 pid = arguments.at(1).toLongLong();
        if (AgentProcess::startedIds().contains(pid)) {
            ::kill(pid_t(pid), SIGKILL);
            result.started = true;
            result.exitCode = 0;
        }
    }
    return result;
}

}  // namespace

void LinkTest::SetUp()
{
    WorkDirTest::SetUp();
    port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    agent = std::make_unique<PublishAgentFolder>(root());
    ASSERT_TRUE(agent->install());
    writeFile(QStringLiteral("pelmora/config.json"), publishConfigText(port, true, QLatin1String(kDeviceName), kCameraNum, 2));
    SystemCommand::setRunnerForTesting(killStartedAgent);
}

void LinkTest::TearDown()
{
    bean.reset();
    agent.reset();
    SystemCommand::setRunnerForTesting(nullptr);
    // Retired reactors' threads are deleted by the event loop.
    waitFor([] { return Iot2BeanNS::PublishReactor::liveCount() == 0; });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WorkDirTest::TearDown();
}

Iot2BeanNS::Iot2Bean &LinkTest::makeBean(int sendPicture)
{
    bean = std::make_unique<Iot2BeanNS::Iot2Bean>();
    Iot2BeanConfig config;
    config.localIotProcessPort = port;
    config.deviceName = QLatin1String(kDeviceName);
    config.cameraNum = kCameraNum;
    config.isSendPicture = sendPicture;
    bean->setConfig(config);
    bean->setDeviceId(QLatin1String(kIdentity));
    bean->setEnabled(true);
    return *bean;
}

bool LinkTest::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

bool LinkTest::waitForTexts(int count, int timeoutMs)
{
    return waitFor([&] { return agent->texts().size() >= count; }, timeoutMs);
}

QString LinkTest::topicOf(const QJsonObject &envelope)
{
    return envelope.value(QStringLiteral("topic")).toString();
}

QString LinkTest::messageOf(const QJsonObject &envelope)
{
    return envelope.value(QStringLiteral("message")).toString();
}
