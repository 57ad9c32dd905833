// The real monitor publishing its mould cycles to the fake agent: the demo
// folder's cavity check on two emulated cameras, the machine played by the
// IO-board simulator (input 1 the mould opening, input 2 the safety door),
// the IoT bean switched on in "pelmora/config.json". What arrives at the
// agent is read back from its frame records.
#include "demomouldscene.h"
#include "endtoendtest.h"
#include "publishagent.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

const QString kResultTopic = QStringLiteral("/device/record_result_simple");
const QString kAlarmTopic = QStringLiteral("/device/record_alarm_operate");
const QString kPictureTopic = QStringLiteral("/device/record_detect_picture");
const QString kDeviceSetTopic = QStringLiteral("/device/set");
const QString kNoNg = QStringLiteral("00000000");
const QString kCamera1Ng = QStringLiteral("00000001");

constexpr int kStateStopped = 0;
constexpr int kStateRunning = 1;
constexpr int kStateNgHold = 2;
constexpr int kBreakRecheck = 2;  // the door's re-check
constexpr int kPartCamera = 1;    // the camera a part is left in front of
constexpr int kNgImageKeep = 5;
// Counters in count.txt: total and NG per camera, then all cycles and NG cycles.
constexpr int kTotalField = 16;
constexpr int kNgField = 17;
// Requests of the link after an input changed: the reply to the second one
// surely carries the new level.
constexpr int kPollsToSeeAnInput = 2;
// Heartbeats (one a second) to let pass after the mould picture changed,
// so that the cameras surely deliver it before the next check.
constexpr int kPingsAfterASceneChange = 2;
constexpr int kDoorAttempts = 3;

class MonitorPublishingCycle : public EndToEndTest
{
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        QString error;
        ASSERT_TRUE(scene.prepare(&error)) << error.toStdString();
        writeParams([](SystemParam &p) {
            // Raw output bits equal the logical outputs.
            std::fill(std::begin(p.outputInitState), std::end(p.outputInitState), 0);
            p.debounceTime = 0;
            p.productDetect = 0;
            p.okNgPulse = 0;
            p.cavityRecheck = 0;  // an NG holds the machine at once
            p.trigInDelay[DemoMouldScene::kCavityPosition] = 1;
            p.ngImageKeep = kNgImageKeep;
            p.okImageKeep = 0;
        });
        ASSERT_TRUE(agent.install());
    }

    // The monitor with its IoT bean on, once the agent heard from it and the
    // IO link is up.
    bool startLinked(int sendPicture)
    {
        writeFile(QStringLiteral("pelmora/config.json"),
                  publishConfigText(freeLoopbackPort(), true, QStringLiteral("Press 7"), DemoMouldScene::kCameras,
                                    sendPicture));
        return startSim() && startMonitor(scene.cameraEnvironment())
               && waitForLogLine(QStringLiteral("IO board link up"))
               && waitFor([&] { return !messages(kDeviceSetTopic).isEmpty(); });
    }

    // The payloads of the envelopes of `topic` the agent received, in order.
    QList<QJsonObject> messages(const QString &topic) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &envelope : agent.envelopes()) {
            if (envelope.value(QStringLiteral("topic")).toString() == topic)
                found.append(
                    QJsonDocument::fromJson(envelope.value(QStringLiteral("message")).toString().toUtf8()).object());
        }
        return found;
    }

    // The payloads of the heartbeat pings, in order.
    QList<QJsonObject> pings() const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &frame : agent.frames()) {
            if (frame.value(QStringLiteral("opcode")).toInt() == PublishAgentFolder::kPingOpcode)
                found.append(
                    QJsonDocument::fromJson(frame.value(QStringLiteral("payload")).toString().toUtf8()).object());
        }
        return found;
    }

    // A heartbeat after the `after`-th one reported this state.
    bool waitForState(int state, int after = 0)
    {
        return waitFor([&] {
            const QList<QJsonObject> all = pings();
            return std::any_of(all.begin() + std::min(after, int(all.size())), all.end(),
                               [&](const QJsonObject &ping) { return ping.value(QStringLiteral("status")).toInt() == state; });
        });
    }

    // `count` more heartbeats arrived.
    bool waitForPings(int count)
    {
        const int before = pings().size();
        return waitFor([&] { return pings().size() >= before + count; });
    }

    // Input n goes to `on` and the monitor has read it.
    bool setInput(int n, bool on)
    {
        const int before = sim.requests().size();
        sim.command("in " + QByteArray::number(n) + (on ? " 1" : " 0"));
        return waitFor([&] { return sim.requests().size() >= before + kPollsToSeeAnInput; });
    }

    // One machine cycle: the mould opens (input 1), the cavity is checked
    // after its delay and the cycle's result is published; the input falls
    // again. The result's payload, empty when none came.
    QJsonObject mouldCycle()
    {
        const int before = messages(kResultTopic).size();
        if (!setInput(1, true))
            return {};
        if (!waitFor([&] { return messages(kResultTopic).size() > before; }))
            return {};
        const QJsonObject result = messages(kResultTopic).value(before);
        return setInput(1, false) ? result : QJsonObject();
    }

    // Changes what camera 1 sees and lets the cameras deliver it.
    bool showPartLeft() { return scene.showPartLeft(kPartCamera) && waitForPings(kPingsAfterASceneChange); }
    bool showEmptyMould() { return scene.showEmptyMould(kPartCamera) && waitForPings(kPingsAfterASceneChange); }

    // An NG cycle that holds the machine; the part is taken out during the
    // hold. The result's payload.
    QJsonObject heldCycle()
    {
        if (!showPartLeft())
            return {};
        const QJsonObject result = mouldCycle();
        return !result.isEmpty() && waitForState(kStateNgHold, pings().size()) && showEmptyMould() ? result
                                                                                                    : QJsonObject();
    }

    // The operator opens and shuts the safety door: its re-check finds the
    // mould empty and detection goes on. Each re-check answers the hold on
    // the link; on a loaded machine a camera may not have delivered the
    // emptied mould yet, and the operator tries once more.
    bool releaseByTheDoor()
    {
        for (int attempt = 0; attempt < kDoorAttempts; ++attempt) {
            // The door stays open until the re-check answered: the cycle reads
            // its inputs once a pass, and a door opened and shut between two
            // passes is never seen.
            const int answers = messages(kAlarmTopic).size();
            if (!setInput(2, true))
                return false;
            const bool answered = waitFor([&] { return messages(kAlarmTopic).size() > answers; });
            if (!setInput(2, false) || !answered)
                return false;
            // The state is handed over every 500 ms: a heartbeat a second after
            // the answer carries the state the re-check left.
            if (!waitForPings(2))
                return false;
            if (pings().last().value(QStringLiteral("status")).toInt() == kStateRunning)
                return true;
        }
        return false;
    }

    // The counters of count.txt: all cycles and NG cycles.
    QPair<int, int> countedCycles() const
    {
        const QStringList fields = readFile(QStringLiteral("count.txt")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return {fields.value(kTotalField).toInt(), fields.value(kNgField).toInt()};
    }

    DemoMouldScene scene{root()};
    PublishAgentFolder agent{root()};
};

TEST_F(MonitorPublishingCycle, EachCycleGivesOneResultAndTheDoorsReleaseOfAHoldGivesTheAlarmOperation)
{
    ASSERT_TRUE(startLinked(0));
    ASSERT_TRUE(waitForState(kStateRunning));

    const QJsonObject good = mouldCycle();
    ASSERT_FALSE(good.isEmpty()) << "a good cycle is published";
    for (const char *key : {"detect_0", "detect_1", "detect_2", "detect_3"})
        EXPECT_EQ(good.value(QLatin1String(key)).toString(), kNoNg) << key;
    EXPECT_TRUE(good.value(QStringLiteral("period_result")).toBool());
    EXPECT_EQ(good.value(QStringLiteral("camera_count")).toInt(), DemoMouldScene::kCameras);
    EXPECT_EQ(good.value(QStringLiteral("model")).toInt(), 0);

    const QJsonObject held = heldCycle();
    ASSERT_FALSE(held.isEmpty()) << "a part left in the mould holds the machine";
    EXPECT_EQ(held.value(QStringLiteral("detect_1")).toString(), kCamera1Ng);
    for (const char *key : {"detect_0", "detect_2", "detect_3"})
        EXPECT_EQ(held.value(QLatin1String(key)).toString(), kNoNg) << key;
    EXPECT_FALSE(held.value(QStringLiteral("period_result")).toBool());
    const QString heldId = held.value(QStringLiteral("business_id")).toString();
    EXPECT_FALSE(heldId.isEmpty());
    EXPECT_NE(heldId, good.value(QStringLiteral("business_id")).toString()) << "every cycle has its own id";

    ASSERT_TRUE(releaseByTheDoor()) << "the release is published";
    const QJsonObject alarm = messages(kAlarmTopic).last();
    EXPECT_EQ(alarm.value(QStringLiteral("business_id")).toString(), heldId);
    EXPECT_EQ(alarm.value(QStringLiteral("cameras")).toString(), kCamera1Ng);
    EXPECT_EQ(alarm.value(QStringLiteral("detect_index")).toInt(), DemoMouldScene::kCavityPosition);
    EXPECT_EQ(alarm.value(QStringLiteral("break_method")).toInt(), kBreakRecheck);
    EXPECT_FALSE(alarm.value(QStringLiteral("operator")).toString().isEmpty()) << "the user level's name";
    EXPECT_GT(alarm.value(QStringLiteral("start_time")).toInt(), 0);
    EXPECT_LE(alarm.value(QStringLiteral("start_time")).toInt(), alarm.value(QStringLiteral("finish_time")).toInt());

    const QJsonObject after = mouldCycle();
    ASSERT_FALSE(after.isEmpty()) << "detection goes on after the release";
    EXPECT_TRUE(after.value(QStringLiteral("period_result")).toBool());

    // Three cycles, one of them NG: counted, stored and reported alike.
    ASSERT_TRUE(waitFor([&] {
        const QJsonObject last = pings().value(pings().size() - 1);
        return last.value(QStringLiteral("total")).toInt() == 3 && last.value(QStringLiteral("ng")).toInt() == 1;
    })) << "the heartbeat carries the counters";
    EXPECT_EQ(countedCycles(), qMakePair(3, 1));
    EXPECT_EQ(messages(kResultTopic).size(), 3) << "one result per cycle";
    EXPECT_TRUE(messages(kPictureTopic).isEmpty()) << "pictures are off";
    // Heartbeats before the window's first state report carry the initial 0.
    const QList<QJsonObject> all = pings();
    const auto running = std::find_if(all.begin(), all.end(), [](const QJsonObject &ping) {
        return ping.value(QStringLiteral("status")).toInt() == kStateRunning;
    });
    EXPECT_TRUE(std::none_of(running, all.end(), [](const QJsonObject &ping) {
        return ping.value(QStringLiteral("status")).toInt() == kStateStopped;
    })) << "detection was never stopped";
    EXPECT_TRUE(stopMonitor());
}

TEST_F(MonitorPublishingCycle, WithNgPicturesOnEachNgImageIsPublishedOnceWithItsAbsolutePath)
{
    ASSERT_TRUE(startLinked(1));
    ASSERT_TRUE(waitForState(kStateRunning));
    ASSERT_FALSE(mouldCycle().isEmpty());
    const QJsonObject held = heldCycle();
    ASSERT_FALSE(held.isEmpty());
    ASSERT_TRUE(releaseByTheDoor());

    // The NG image of the hold is written once the hold ended, followed in
    // the same folder by the passing re-check's image, which is no NG image.
    const QDir ngFolder(path(QStringLiteral("alarmimage/camera%1/detect%2/NG")
                                 .arg(kPartCamera)
                                 .arg(DemoMouldScene::kCavityPosition + 1)));
    ASSERT_TRUE(waitFor([&] { return !messages(kPictureTopic).isEmpty(); })) << "the NG image is published";
    // Named by the time they were written: the NG image first.
    const QStringList images = ngFolder.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(images.isEmpty());
    const QString imagePath = QFileInfo(ngFolder.filePath(images.first())).absoluteFilePath();

    // A good cycle afterwards publishes no picture.
    ASSERT_FALSE(mouldCycle().isEmpty());
    const QList<QJsonObject> pictures = messages(kPictureTopic);
    ASSERT_EQ(pictures.size(), 1);
    const QJsonObject picture = pictures.first();
    EXPECT_EQ(picture.value(QStringLiteral("picture_path")).toString(), imagePath);
    EXPECT_TRUE(QFileInfo(picture.value(QStringLiteral("picture_path")).toString()).isAbsolute());
    EXPECT_EQ(picture.value(QStringLiteral("businessId")).toString(), held.value(QStringLiteral("business_id")).toString());
    EXPECT_EQ(picture.value(QStringLiteral("cameraIndex")).toInt(), kPartCamera - 1);
    EXPECT_EQ(picture.value(QStringLiteral("detectIndex")).toInt(), DemoMouldScene::kCavityPosition);
    EXPECT_FALSE(picture.value(QStringLiteral("detectResult")).toBool());
    EXPECT_GT(picture.value(QStringLiteral("createTime")).toInt(), 0);
    EXPECT_TRUE(stopMonitor());
}

}  // namespace
