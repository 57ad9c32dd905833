// What the main window hands to the publishing link: the operator's answers
// to an NG hold as alarm operations.
#include "cyclefixture.h"

#include "widgets/controls/combobox.h"
#include "publish/communicatemanager.h"
#include "views/drawroiwidget.h"
#include "base/globals.h"
#include "publish/iot2bean.h"
#include "modalhook.h"
#include "publishagent.h"

#include <QJsonDocument>
#include <QPushButton>
#include <QTcpServer>

namespace {

// The fake agent on a free loopback port, the link's bean switched on in
// the folder's configuration and the program's manager started on it.
class PublishedAlarmOperationTest : public CycleTest
{
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        ASSERT_TRUE(agent.install());
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        writeFile(QStringLiteral("pelmora/config.json"), publishConfigText(port, true, QStringLiteral("Press 7"), 2));
        CommunicateManager::GetInstance()->init({QStringLiteral("pelmora/config.json"), programVersion()});
        auto *iot = qobject_cast<Iot2BeanNS::Iot2Bean *>(CommunicateManager::GetInstance()->findBean(QStringLiteral("Iot2Bean")));
        ASSERT_NE(iot, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([iot] { return iot->iotWorkStatus() == 1; }, kWaitMs)) << "the link is up";
    }

    // The alarm-operation payloads the agent received, in order.
    QList<QJsonObject> alarmOperations() const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &envelope : agent.envelopes()) {
            if (envelope.value(QStringLiteral("topic")).toString() == QLatin1String("/device/record_alarm_operate"))
                found.append(
                    QJsonDocument::fromJson(envelope.value(QStringLiteral("message")).toString().toUtf8()).object());
        }
        return found;
    }
    bool alarmOperationsReach(int count) const
    {
        return QTest::qWaitFor([&] { return alarmOperations().size() >= count; }, kWaitMs);
    }

    QPushButton *panelButton(const char *name) const
    {
        return main->pDrawROIWidget->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    PublishAgentFolder agent{root()};
};

// Both cameras NG on the cavity: skipping camera 1 publishes its skip
// (break method 0, its mask alone); the re-check of camera 2 after the part
// is gone publishes a re-check (break method 2) for camera 2.
TEST_F(PublishedAlarmOperationTest, ASkippedCameraAndARecheckArePublishedWithTheirBreakMethodsAndMasks)
{
    constexpr int kSkip = 0;
    constexpr int kRecheck = 2;
    useCameras(2);
    teachPart(0, {1});
    teachPart(1, {1});
    ASSERT_NE(start(), nullptr);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    showPartLeft(0);
    showPartLeft(1);
    ASSERT_TRUE(press(1));
    ASSERT_EQ(main->cycleHere().screenMode, int(ScreenNgHold));

    main->pDrawROIWidget->findChild<ComboBox *>(QStringLiteral("pComboChangeCamera"))->setCurrentIndex(0);
    QTest::mouseClick(panelButton("pCButtonNoCheckCur"), Qt::LeftButton);
    ASSERT_TRUE(alarmOperationsReach(1));
    const QJsonObject skip = alarmOperations().at(0);
    EXPECT_EQ(skip.value(QStringLiteral("break_method")).toInt(), kSkip);
    EXPECT_EQ(skip.value(QStringLiteral("cameras")).toString(), QStringLiteral("00000001"));
    EXPECT_EQ(skip.value(QStringLiteral("detect_index")).toInt(), 1);
    EXPECT_FALSE(skip.value(QStringLiteral("operator")).toString().isEmpty());

    showEmptyMould(1);
    pass();  // takes the frame
    QTest::mouseClick(panelButton("pCButtonReCheck"), Qt::LeftButton);
    ASSERT_NE(main->cycleHere().screenMode, int(ScreenNgHold));
    ASSERT_TRUE(alarmOperationsReach(2));
    const QJsonObject recheck = alarmOperations().at(1);
    EXPECT_EQ(recheck.value(QStringLiteral("break_method")).toInt(), kRecheck);
    EXPECT_EQ(recheck.value(QStringLiteral("cameras")).toString(), QStringLiteral("00000010"));
    EXPECT_EQ(recheck.value(QStringLiteral("business_id")).toString(), skip.value(QStringLiteral("business_id")).toString())
        << "both answer the same held cycle";
}

}  // namespace
