/*
 * Test helpers for the link fixture: SetUp picks a free loopback port, installs the fake agent and
 * writes a config file for that port, and makeBean builds a bean that matches that file. TearDown
 * releases the bean, then the agent, and waits for every publish reactor to be gone before the
 * working folder goes.
 */
#include "linkfixture.h"

#include "publish/agentprocess.h"
#include "publish/publishreactor.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTest>

namespace {

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose. The probe closes when it leaves scope, so the port is free
    // again, and a failed listen gives 0, which SetUp rejects.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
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
}

void LinkTest::TearDown()
{
    // The bean is released before the agent folder, and any ender hook a test set is cleared
    // before the reactor count is awaited.
    bean.reset();
    agent.reset();
    AgentProcess::setEnderForTesting({});
    // Retired reactors' threads are deleted by the event loop.
    waitFor([] { return Iot2BeanNS::PublishReactor::liveCount() == 0; });
    // Flushes objects queued with deleteLater that the wait did not delete, so none outlive the
    // working folder.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WorkDirTest::TearDown();
}

Iot2BeanNS::Iot2Bean &LinkTest::makeBean(int sendPicture)
{
    // Replaces any bean made earlier in the same test.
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
    // Uses at least `count`, so extra frames still count as success.
    return waitFor([&] { return agent->texts().size() >= count; }, timeoutMs);
}

QString LinkTest::topicOf(const QJsonObject &envelope)
{
    // A missing key or a value that is not a string gives an empty string, and so does messageOf.
    return envelope.value(QStringLiteral("topic")).toString();
}

QString LinkTest::messageOf(const QJsonObject &envelope)
{
    return envelope.value(QStringLiteral("message")).toString();
}
