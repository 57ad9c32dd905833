#pragma once

#include "publish/iot2bean.h"
#include "publishagent.h"
#include "workdir.h"

#include <QJsonObject>

#include <functional>
#include <memory>

// An IoT bean in a working folder where the fake agent is installed as the
// bean's agent, on a free loopback port. The bean starts and ends the agent
// itself. The bean and the agent are gone when the test ends.
class LinkTest : public WorkDirTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A bean configured for the agent's port, with the device identity set.
    Iot2BeanNS::Iot2Bean &makeBean(int sendPicture = 2);
    // Waits for `condition` with the event loop running; false after timeoutMs.
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = kWaitMs);
    // Waits until the agent has received `count` text frames.
    bool waitForTexts(int count, int timeoutMs = kWaitMs);

    // The payload text of an envelope ("message") and its topic.
    static QString topicOf(const QJsonObject &envelope);
    static QString messageOf(const QJsonObject &envelope);

    static constexpr int kWaitMs = 10000;
    static constexpr char kIdentity[] = "BAD0B8E5B7D2BD49";
    static constexpr char kDeviceName[] = "Press 7";
    static constexpr int kCameraNum = 2;

    quint16 port = 0;
    std::unique_ptr<PublishAgentFolder> agent;
    std::unique_ptr<Iot2BeanNS::Iot2Bean> bean;
};
