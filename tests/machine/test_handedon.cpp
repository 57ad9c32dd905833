// What the cycle hands on beyond the board: the result pictures to their
// folders, a position's temperatures to the Modbus registers, the run state
// and the counters to the publishing link.
#include "machinefixture.h"

#include "../control/modbusclients.h"
#include "base/failimagestate.h"
#include "publish/communicatemanager.h"
#include "publish/iot2bean.h"

#include <QImage>

namespace {

using HandedOnTest = MachineTest;

TEST_F(HandedOnTest, AnImageHandedOverIsWrittenIntoItsAlarmFolder)
{
    // Set before build() so the machine is put together with this picture-keeping setting.
    gpSystemParam->ngImageKeep = 3;
    build();
    CameraStation &second = station(1);
    QImage image(second.frameWidth, second.frameHeight, QImage::Format_RGB32);
    image.fill(Qt::red);
    second.resultImages.store(0, false, std::move(image), 0);
    // A good verdict hands over the pictures that are ready.
    engineState().currentDetect = 0;
    // Marks the picture of camera 1 at position 0 as an NG picture ready to be handed over.
    engineState().failImageState[1][0] = FailImageNgReady;
    cycle->CheckNG(false);
    // Handing over empties the stored picture, so the writer alone holds it.
    EXPECT_TRUE(second.resultImages.find(0, false)->picture.isNull()) << "the writer has it now";
    const QDir folder = machine->alarmDirs[1][0][0];
    // The file is written off the test's thread, hence the wait for exactly one JPEG.
    EXPECT_TRUE(QTest::qWaitFor([&] { return folder.entryList({QStringLiteral("*.jpg")}, QDir::Files).size() == 1; },
                                kWaitMs));
    // Folder names count from one: camera index 1 is camera2 and position 0 is detect1.
    EXPECT_EQ(folder.absolutePath(), QDir(path(QStringLiteral("alarmimage/camera2/detect1/NG"))).absolutePath());
}

TEST_F(HandedOnTest, TemperaturesOfAPositionArePublishedAsSignedPairs)
{
    build();
    // Cleared so that only the two values appended below reach the registers.
    engineState().registerValues.clear();
    cycle->AppendRegisterValue(-5);
    cycle->AppendRegisterValue(230);
    cycle->WriteListRegisters();
    LibModbusClient client(machine->modbusServer()->serverPort());
    ASSERT_TRUE(client.connect());
    // Each value fills two registers, high word first, from address 200: -5 is 0xFFFFFFFB, giving
    // 0xFFFF 0xFFFB, and 230 is 0x000000E6, giving 0x0000 0x00E6.
    EXPECT_EQ(client.read(200, 4), (std::vector<uint16_t>{0xFFFF, 0xFFFB, 0x0000, 0x00E6}));
}

TEST_F(HandedOnTest, TheStateReportCarriesTheCounters)
{
    // The seventeenth and eighteenth counts, 40 and 3, are the ones the report reads back as total
    // and NG.
    writeFile(QStringLiteral("count.txt"), "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 40 3 ");
    build();
    engineState().runState = RunStopped;
    engineState().screenMode = ScreenNgHold;
    machine->publishState();
    const BeanStats stats = CommunicateManager::GetInstance()->stats();
    // A stopped run showing the NG hold is reported as status 2.
    EXPECT_EQ(stats.status, 2);
    EXPECT_EQ(stats.total, 40);
    EXPECT_EQ(stats.ng, 3);
}

TEST_F(HandedOnTest, StoppingDetectionEndsThePublishingSession)
{
    build();
    auto *iot = qobject_cast<Iot2BeanNS::Iot2Bean *>(CommunicateManager::GetInstance()->findBean(QStringLiteral("Iot2Bean")));
    ASSERT_NE(iot, nullptr);
    iot->setEnabled(true);
    // A session must be open for stopping to have one to end.
    CommunicateManager::GetInstance()->beginSession(CycleSession());
    ASSERT_TRUE(iot->session());
    cycle->StopDetect();
    EXPECT_FALSE(iot->session());
    // Disabled again because the bean belongs to the shared singleton and would stay enabled for
    // later tests.
    iot->setEnabled(false);
}

}  // namespace
