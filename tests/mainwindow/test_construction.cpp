/*
 * Each test builds the main window in the loaded working folder, sometimes after registering a
 * test camera driver, changing system parameters or seeding the databases, and then inspects what
 * construction left behind: the prompts shown, the run layout, the operation log and result
 * database, the image folders, the lamp trace, the shared output word and the cycle stamp. No IO
 * board is started here, so build() alone is enough. One test also checks that destroying the
 * window clears the program's globals. Where a case depends on an operator's answer, the fixture's
 * answer field is set before build() so the modal box returns it.
 */
#include "mainwindowfixture.h"

#include "views/cammerwidget.h"
#include "control/controlport.h"
#include "results/resstatisticsstore.h"
#include "app/mainwindowlink.h"
#include "base/operatornotices.h"
#include "testcamera.h"

#include <QDateTime>
#include <QDir>
#include <QTest>

#include <cstring>
#include <limits>

namespace {

// Rows of the screen text table that textRow looks up; the tests compare prompts against the text
// at these rows rather than against literal strings.
constexpr int kNoCameraRow = 134;
constexpr int kCameraCountChangedRow = 360;

// SetUp clears every camera driver, so discovery finds nothing. Construction then prompts once and
// falls back to simulation with two cameras. shownCamera equals the camera count, 2, which selects
// the grid of all cameras.
TEST_F(MainWindowTest, WithoutACameraTwoSimulatedCamerasStandInAfterThePrompt)
{
    MoJuWizard &main = build();

    EXPECT_EQ(prompts, QStringList{QStringLiteral("tipbox: ") + textRow(kNoCameraRow)});
    EXPECT_TRUE(main.runLayout().simulation);
    ASSERT_EQ(main.runLayout().cameraCount, 2);
    ASSERT_NE(main.cameras[0], nullptr);
    ASSERT_NE(main.cameras[1], nullptr);
    EXPECT_EQ(main.cameras[2], nullptr);
    EXPECT_EQ(gpMainWidget, &main);
    EXPECT_EQ(main.shownCamera, 2) << "the grid of all cameras";
    EXPECT_EQ(main.cycleHere().runState, int(RunDetecting));
    EXPECT_EQ(main.cycleHere().screenMode, int(ScreenNormal));
    EXPECT_EQ(main.cycleHere().stepPhase, int(PhaseShown));
    EXPECT_FALSE(readFile(QStringLiteral("host-commands.log")).contains(QStringLiteral("reboot")));
}

// records() gives "time|user|text" rows. The automatic first row is compared whole, but the start
// row only by its ending, because its time varies.
TEST_F(MainWindowTest, OperationLogStartsWithItsAutomaticRowAndTheStartLine)
{
    build();
    const QStringList rows = records();
    ASSERT_EQ(rows.size(), 2) << rows.join('\n').toStdString();
    EXPECT_EQ(rows.at(0), QStringLiteral("00.00.00|auto|自动条目,生成新的数据库"));
    EXPECT_TRUE(rows.at(1).endsWith(QStringLiteral("|未登录|程序启动，相机数2"))) << rows.at(1).toStdString();
    EXPECT_EQ(readFile(QStringLiteral("time.txt")), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

// Two simulated cameras times eight positions times four folders is 128 paths. Missing ones are
// collected so a failure lists them all rather than stopping at the first.
TEST_F(MainWindowTest, ImageFoldersExistForEveryCameraAndPosition)
{
    build();
    QStringList missing;
    for (int c = 1; c <= 2; ++c) {
        for (int d = 1; d <= 8; ++d) {
            for (const QString &folder :
                 {QStringLiteral("alarmimage/camera%1/detect%2/NG").arg(c).arg(d),
                  QStringLiteral("alarmimage/camera%1/detect%2/OK").arg(c).arg(d), QStringLiteral("cammer%1%2").arg(c).arg(d),
                  QStringLiteral("originalimage/cammer%1%2").arg(c).arg(d)}) {
                if (!QDir(path(folder)).exists())
                    missing << folder;
            }
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(' ').toStdString();
    EXPECT_TRUE(QDir(path(QStringLiteral("RECORD"))).exists());
    EXPECT_TRUE(QDir(path(QStringLiteral("ResStatistics"))).exists());
}

// The connection gets its own name so it does not disturb the window's connections. The row count
// 81 is checked as it stands.
TEST_F(MainWindowTest, ResultFileWithItsCountersAndDayStartIsMadeAtConstruction)
{
    build();
    ASSERT_NE(gpResStatisticsStore, nullptr);
    EXPECT_TRUE(gpResStatisticsStore->databaseOpened());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("resultFileCheck"));
    {
        db.setDatabaseName(path(QStringLiteral("ResStatistics.db")));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT count(*) FROM resstatistics")) && query.next());
        EXPECT_EQ(query.value(0).toInt(), 81);
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT count(*) FROM res_report")));
    }
    // Both the query's scope and this reset drop every handle to the connection first, since Qt's
    // removeDatabase warns about a connection that is still in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("resultFileCheck"));
    EXPECT_FALSE(readFile(QStringLiteral("restime.txt")).isEmpty());
    EXPECT_FALSE(readFile(QStringLiteral("host-commands.log")).contains(QStringLiteral("reboot")));
}

// A reboot would come back to the same file, and a box would hold the start
// before the outputs are driven: the operator is told without either.
TEST_F(MainWindowTest, ResultFileThatCannotBeOpenedIsToldWithoutABoxOrAReboot)
{
    // A folder where the file should be.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("ResStatistics.db"))));
    // Notices already pending are taken out first, so pending() after build holds only what this
    // construction added.
    OperatorNotices::instance().take();
    build();
    EXPECT_FALSE(prompts.contains(QStringLiteral("Warnbox: ") + textRow(544))) << prompts.join('\n').toStdString();
    EXPECT_TRUE(OperatorNotices::instance().pending().contains(textRow(544)));
    EXPECT_FALSE(readFile(QStringLiteral("host-commands.log")).contains(QStringLiteral("reboot")));
}

// The lamp writes come from another thread after construction, so the test waits for four of them.
// It then checks the first four in order: pins 3, 2, 1 and 0, each switched to 1.
TEST_F(MainWindowTest, StatusLampsAreSwitchedOnFromThreeDownToZero)
{
    build();
    // The lamps are written in a thread of their own, right after.
    const auto lampWrites = [this] {
        return readFile(QStringLiteral("gpio-trace.log")).split('\n').filter(QStringLiteral("GPIO_Write"));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return lampWrites().size() >= 4; }, 20000));
    const QStringList writes = lampWrites();
    EXPECT_EQ(writes.mid(0, 4), (QStringList{QStringLiteral("GPIO_Write 3 1 -> 1"), QStringLiteral("GPIO_Write 2 1 -> 1"),
                                             QStringLiteral("GPIO_Write 1 1 -> 1"), QStringLiteral("GPIO_Write 0 1 -> 1")}));
}

// Starting detection at the end of construction puts every output at its
// idle level; only the timed mould-close cut keeps mould closing blocked.
// Before anything was checked mould close stays blocked; only pulse mode,
// where output 1 merely pulses an NG, starts on its idle word (unless mould
// close is cut after a good cavity anyway).
TEST_F(MainWindowTest, TheStartWordBlocksMouldCloseUnlessInPulseMode)
{
    // Bit n-1 of wire is output n. 0x3FF means all ten outputs are at their idle 1, while 0x3FE
    // has output 1 low. For example, pulse mode with no cut gives 0x3FF, but pulse mode with the
    // close cut and a 5 close pulse gives 0x3FE.
    struct Case {
        int pulseMode;
        int closeCut;
        int closePulse;
        quint32 wire;  // outputs 1..10; every output idles at 1
    };
    for (const Case &c : {Case{0, 0, 0, 0x3FE}, Case{0, 1, 0, 0x3FE}, Case{0, 1, 5, 0x3FE}, Case{1, 0, 0, 0x3FF},
                          Case{1, 1, 5, 0x3FE}}) {
        gpSystemParam->okNgPulse = c.pulseMode;
        gpSystemParam->closeCutAfterCavityOk = c.closeCut;
        gpSystemParam->closePulse = c.closePulse;
        build();
        ASSERT_NE(gpControlPort, nullptr);
        EXPECT_EQ(gpControlPort->sharedWords().sharedOutputWord() & 0x3FFu, c.wire)
            << c.pulseMode << "/" << c.closeCut << "/" << c.closePulse;
        // The window is destroyed and discovery reset between cases, so every case builds from the
        // same starting point with only its three parameters changed.
        window.reset();
        resetCameraDiscovery();
    }
}

// before and after bracket construction in the same units of milliseconds divided by 100. The
// current epoch in tenths of a second already exceeds the int range, so the first check shows the
// stamp is held wider than int.
TEST_F(MainWindowTest, CycleStampIsTenthsOfSecondsSinceTheEpochWithoutOverflow)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch() / 100;
    MoJuWizard &main = build();
    const qint64 after = QDateTime::currentMSecsSinceEpoch() / 100;
    EXPECT_GT(main.cycleHere().cycleStamp, qint64(std::numeric_limits<int>::max()));
    EXPECT_GE(main.cycleHere().cycleStamp, before);
    EXPECT_LE(main.cycleHere().cycleStamp, after);
    EXPECT_EQ(main.cycleHere().cycleTime, 0);
}

TEST_F(MainWindowTest, EveryGlobalIsClearedWhenTheWindowGoes)
{
    build();
    window.reset();
    EXPECT_EQ(gpMainWidget, nullptr);
    EXPECT_EQ(gpControlPort, nullptr);
    EXPECT_EQ(gpNoticeBox, nullptr);
    EXPECT_EQ(gpPromptBox, nullptr);
    EXPECT_EQ(registeredMainWindow(), nullptr);
}

// One visible-light camera where discovery looks for Hikrobot cameras.
void registerOneCamera()
{
    // The factory returns a prototype test camera with a single device, serial "SN-0001". It is
    // used by the camera-count tests below.
    registerCameraDriver(kHikCameraIid, [] {
        TestCameraOptions options;
        options.iid = kHikCameraIid;
        auto *prototype = new TestCamera(options);
        prototype->setDevices({TestCamera::device(kHikCameraIid, "SN-0001")});
        return prototype;
    });
}

// answer is what the modal box returns to the count prompt, and reboot is whether the host command
// log must then contain a reboot.
struct CountChangeCase {
    const char *name;
    std::optional<int> answer;
    bool reboot;
};

class CameraCountChanged : public MainWindowTest, public ::testing::WithParamInterface<CountChangeCase>
{
};

// One camera found where two serials are stored.
TEST_P(CameraCountChanged, clearingTheSerialsRebootsThroughTheHostCommandLayer)
{
    // With one camera found but cameraCount stored as 2, construction shows the count-changed
    // prompt and runs on the one real camera. Only the OK answer both writes a reboot and resets
    // the first saved serial to "0".
    registerOneCamera();
    gpSystemParam->cameraCount = 2;
    answer = GetParam().answer;

    MoJuWizard &main = build();
    EXPECT_EQ(prompts, QStringList{QStringLiteral("tipbox: ") + textRow(kCameraCountChangedRow)});
    EXPECT_FALSE(main.runLayout().simulation);
    EXPECT_EQ(main.runLayout().cameraCount, 1);
    EXPECT_EQ(main.shownCamera, 1) << "one camera: its grid";
    const QString commands = readFile(QStringLiteral("host-commands.log"));
    EXPECT_EQ(commands.contains(QStringLiteral("reboot")), GetParam().reboot) << commands.toStdString();
    EXPECT_EQ(QString::fromLatin1(CameraSerials[0]) == QStringLiteral("0"), GetParam().reboot)
        << "only the operator's yes clears the saved order";
}

INSTANTIATE_TEST_SUITE_P(StartUp, CameraCountChanged,
                         ::testing::Values(CountChangeCase{"confirmed", ModalHook::kAnswerOk, true},
                                           CountChangeCase{"declined", ModalHook::kAnswerCancel, false}),
                         [](const ::testing::TestParamInfo<CountChangeCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(MainWindowTest, MatchingCameraCountAsksNothingAndKeepsTheSavedOrder)
{
    registerOneCamera();
    gpSystemParam->cameraCount = 1;
    // The serial is put both in memory and in the sysparam table, so the stored order agrees with
    // the found camera in both places. The test then checks that no prompt appears and that both
    // places still hold "SN-0001".
    std::strcpy(CameraSerials[0], "SN-0001");
    QSqlQuery query(ParameterManager::GetInstance()->paramQuery());
    ASSERT_TRUE(query.exec(QStringLiteral("update sysparam set value='SN-0001' where name='serialNB0'")));
    build();
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join('\n').toStdString();
    EXPECT_STREQ(CameraSerials[0], "SN-0001");
    ASSERT_TRUE(query.exec(QStringLiteral("select value from sysparam where name='serialNB0'")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("SN-0001")) << "a start leaves the stored order alone";
}

}  // namespace
