#pragma once

// The machine side on the IO-board simulator, without a window, with test
// cameras whose verdict a test decides by the picture it gives them: every
// camera is taught one white-spot ROI at the positions a test names, so a
// dark frame (the empty mould) passes and a bright one (a part left in it)
// fails. The machine is put together as the main window puts it together,
// in the same steps; a recording screen stands in for the window.
//
// Two ways to drive the cycle. Tests that are about real time let the
// event loop run and wait for conditions. Tests that must put a picture in
// front of one particular pass run the step themselves: setInput waits for
// the IO thread to store the board's input without running the event loop,
// so no pass runs but the ones the test calls with pass().

#include "boardsimprocess.h"
#include "cameras/cameradiscovery.h"
#include "cameras/cameradrivers.h"
#include "stations/camerastation.h"
#include "stations/camerastations.h"
#include "detection/roi/cammersingleton.h"
#include "control/controlport.h"
#include "control/gpio.h"
#include "detection/tools/detecttool.h"
#include "base/failimagestate.h"
#include "cycleenginetestaccess.h"
#include "loadedparamstest.h"
#include "machine/machinescreen.h"
#include "control/modbusserver.h"
#include "machine/monitormachine.h"
#include "detection/roi/roiinterface.h"
#include "testcamera.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QStringList>
#include <QTest>
#include <QVariant>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

// What the machine showed, as a window would have shown it. A hold's
// re-check and the end of learning are answered as the window answers them
// with an operator logged in: the held position re-checked, the ROI page
// opened for the review.
class RecordingScreen : public MachineScreen
{
public:
    void showNotice(const QString &text) override
    {
        noticeVisible = true;
        notice = text;
    }
    void hideNotice() override { noticeVisible = false; }
    void holdEntered() override { ++holdsEntered; }
    void holdLeft() override { ++holdsLeft; }
    void recheckHold() override
    {
        ++recheckRequests;
        if (machine)
            machine->inCycle([this] { machine->cycle().recheckHeldPosition(); });
    }
    void learningEnded() override
    {
        ++learningEnds;
        if (answerLearningEnd)
            answerLearningEnd();
        else if (machine)
            machine->inCycle([this] { machine->cycle().setEditPage(true); });
    }
    void verdictShown(quint32 ngCameras) override
    {
        ++verdicts;
        lastNgCameras = ngCameras;
    }
    void viewsChanged() override {}
    void wake() override { ++wakes; }
    void resultsReset() override { ++resets; }
    QString operatorName() const override { return QStringLiteral("operator"); }

    MonitorMachine *machine = nullptr;
    // Answers the end of learning instead of opening the ROI page (a test's
    // stand-in for the window's login prompt).
    std::function<void()> answerLearningEnd;
    bool noticeVisible = false;
    QString notice;
    int holdsEntered = 0;
    int holdsLeft = 0;
    int recheckRequests = 0;
    int learningEnds = 0;
    int verdicts = 0;
    quint32 lastNgCameras = 0;
    int wakes = 0;
    int resets = 0;
};

// The loaded working folder with no camera driver registered (simulated
// cameras stand in) and the machine's Modbus server on a free loopback port
// of its own; build() puts the machine together as the window does, on no
// board unless a test starts one.
class MachineTest : public LoadedParamsTest
{
protected:
    // The Hikrobot driver finds `count` test cameras, serials "<prefix>1"
    // on. stillScene: they run free before the scene a test pushes.
    static void registerTestCameras(int count, const QByteArray &serialPrefix, bool stillScene)
    {
        registerCameraDriver(kHikCameraIid, [count, serialPrefix, stillScene] {
            TestCameraOptions options;
            options.iid = kHikCameraIid;
            options.stillScene = stillScene;
            auto *prototype = new TestCamera(options);
            QList<CameraInfo> devices;
            for (int i = 0; i < count; ++i)
                devices << TestCamera::device(kHikCameraIid, serialPrefix + QByteArray::number(i + 1), i);
            prototype->setDevices(devices);
            return prototype;
        });
    }

    static constexpr int kWaitMs = 20000;

    void SetUp() override
    {
        qputenv("MOULD_MODBUS_PORT", "0");
        qputenv("MOULD_MODBUS_ADDRESS", "127.0.0.1");
        LoadedParamsTest::SetUp();
        resetCameraDiscovery();
        clearCameraDrivers();
    }

    void TearDown() override
    {
        EXPECT_TRUE(QApplication::allWidgets().isEmpty()) << "the machine side builds no widget";
        stopMachine();
        stopBoard();
        // No lamp library for the next test unless it loads one.
        GpioWriteFn = nullptr;
        GpioAvailable = true;
        resetCameraDiscovery();
        clearCameraDrivers();
        qunsetenv("MOULD_MODBUS_PORT");
        qunsetenv("MOULD_MODBUS_ADDRESS");
        LoadedParamsTest::TearDown();
    }

    // The steps the main window takes, without starting the IO thread.
    MonitorMachine &build()
    {
        machine = std::make_unique<MonitorMachine>(gpSystemParam, cycleInOwnThread, kStationUnchanged, screen);
        screen.machine = machine.get();
        cycle = &machine->cycle();
        machine->openCameras();
        machine->start();
        return *machine;
    }

    // build() on the simulated IO board in the working folder, its IO
    // thread running as start-up runs it. Null when the board did not start.
    MonitorMachine *buildOnBoard()
    {
        if (!board.running() && !startBoard())
            return nullptr;
        qputenv("MOULD_IO_PORT", boardLink().toUtf8());
        build();
        qunsetenv("MOULD_IO_PORT");
        machine->startIoLink();
        return machine.get();
    }

    // The GPIO lamp library's stand-in the setup tool put into the working
    // folder, loaded as start-up loads it (before build()): it records every
    // lamp write in "gpio-trace.log".
    static void loadLampLibrary() { setupGpio(); }
    // Every lamp write the stand-in recorded, in order, as "lamp level".
    QStringList lampWrites() const
    {
        static const QRegularExpression write(QStringLiteral(R"(^GPIO_Write (\d+) (\d+) -> )"));
        QStringList writes;
        for (const QString &line : readFile(QStringLiteral("gpio-trace.log")).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = write.match(line);
            if (m.hasMatch())
                writes << m.captured(1) + QLatin1Char(' ') + m.captured(2);
        }
        return writes;
    }

    CameraStation &station(int c) const { return *machine->cameraStations().station(c); }
    // Changes the active settings as the settings' apply does: the machine's
    // stations, cycle and link follow the changed record.
    void applySettings(const std::function<void(SystemParam &)> &change)
    {
        change(*gpSystemParam);
        machine->applyParams(*gpSystemParam);
    }
    // The production counters as this thread may read them, once their
    // writer kept every count handed over (they are shown only then).
    const ProductionCounters &counters() const
    {
        machine->inCycle([this] { CycleEngineTestAccess::showKeptCounts(*cycle); });
        return machine->countersHere();
    }
    // The state a test sets up in the engine (in the engine's thread).
    CycleState &engineState() const { return CycleEngineTestAccess::state(*cycle); }

    // The engine's timers, as it reports them.
    using StepTimer = CycleEngine::StepTimer;
    // Position k's detection delay counts down.
    bool delayRunning(int k) const { return (cycle->runningDelays() & (1u << k)) != 0; }
    // Input n's level waits for its confirmation; the inputs' watchdog runs.
    bool confirming(int n) const { return cycle->runningPeriod(StepTimer::InputConfirm, n).has_value(); }
    bool watchingInputs() const { return cycle->runningPeriod(StepTimer::InputWatchdog).has_value(); }

    void stopMachine()
    {
        cycle = nullptr;
        screen.machine = nullptr;
        machine.reset();
    }

    // Rows of the operation log as "time|user|text".
    QStringList records() const
    {
        QStringList rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("recordReader"));
            db.setDatabaseName(path(QStringLiteral("RECORD.db")));
            if (db.open()) {
                QSqlQuery query(QStringLiteral("select recordtime, recordpassword, remarks from RECORD"), db);
                while (query.next()) {
                    rows << QStringList{query.value(0).toString(), query.value(1).toString(), query.value(2).toString()}
                                .join(QLatin1Char('|'));
                }
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("recordReader"));
        return rows;
    }

    bool recorded(const QString &text) const
    {
        for (const QString &row : records()) {
            if (row.endsWith(QLatin1Char('|') + text))
                return true;
        }
        return false;
    }

    // The IO-board simulator behind the fixed link "ioboard" of the working
    // folder.
    bool startBoard() { return board.start({QStringLiteral("--link"), boardLink()}); }
    // The link goes too: a link left to a closed pseudo-terminal could lead
    // the monitor to whatever process gets that terminal next.
    void stopBoard()
    {
        board.stop();
        QFile::remove(boardLink());
    }
    QString boardLink() const { return path(QStringLiteral("ioboard")); }

    RecordingScreen screen;
    // The engine runs in a thread of its own, as in the program (set before
    // build()); a test then reaches it only through machine->inCycle.
    bool cycleInOwnThread = false;
    std::unique_ptr<MonitorMachine> machine;
    // The machine's engine, in the test's thread unless cycleInOwnThread.
    CycleEngine *cycle = nullptr;
    BoardSimProcess board;
};

class CycleTest : public MachineTest
{
protected:
    // Qt's coarse timers may fire up to 5 % early: a lower bound on a timed
    // output or delay allows for it.
    static constexpr double kEarliestTimerFraction = 0.95;

    static constexpr uchar kEmptyMouldGrey = 0x20;
    static constexpr uchar kPartLeftGrey = 0xF0;
    // The taught ROI: pixels at least this bright count, more than this
    // many of them fail it.
    static constexpr int kWhiteThreshold = 170;
    static constexpr int kWhiteAreaLimit = 10;
    const QRect kRoi{8, 8, 24, 16};
    // A temperature ROI passes between these limits (whole degrees).
    static constexpr int kTemperatureLow = 0;
    static constexpr int kTemperatureHigh = 100;
    static constexpr int kGoodTemperature = 40;

    void SetUp() override
    {
        MachineTest::SetUp();
        SystemParam &p = *gpSystemParam;
        // Raw output bits equal the logical outputs.
        std::fill(std::begin(p.outputInitState), std::end(p.outputInitState), 0);
        std::fill(std::begin(p.trigInDelay), std::end(p.trigInDelay), 0);
        p.debounceTime = 0;
        p.inputTimeout = 0;
        p.productDetect = 0;
        p.cavityRecheck = 0;
        p.isPswUsed = 0;
        p.pswStopDetect = 0;
        p.cameraCount = 0;  // no stored order to compare with
    }

    // --- before start() ---
    void useCameras(int count) { cameraCount = count; }

    // One white-spot ROI at each of `positions` of `camera`; an NG raises
    // the ROI output `outputIndex` in product pulse mode.
    void teachPart(int camera, const QList<int> &positions, int outputIndex = 0)
    {
        for (int position : positions)
            addRoi(camera, position, ToolWhiteSpotArea, kWhiteThreshold, kWhiteAreaLimit, outputIndex);
    }

    // A target-location ROI at `position`, on the same place as the others.
    void teachLocation(int camera, int position) { addRoi(camera, position, ToolTargetLocation, 10, 10, 0); }

    // A temperature ROI at `position`; the test camera answers a good
    // temperature for it.
    void teachTemperature(int camera, int position)
    {
        addRoi(camera, position, ToolTemperature, kTemperatureLow, kTemperatureHigh, 0);
        temperatureRois.append({camera, position, roiCounts.value({camera, position}) - 1});
    }

    // Derives the run fields as the parameter load does, puts the machine
    // together on the board and waits for the link. Null when that failed.
    CycleEngine *start()
    {
        applyRunFields(gpSystemParam);
        if (!saveTaughtRois())
            return nullptr;
        const int count = cameraCount;
        // Free-running cameras before the scene a test pushes: a check finds
        // a frame taken after its trigger.
        registerTestCameras(count, "SN-", true);
        if (!buildMachine() || machine->runLayout().cameraCount != count)
            return nullptr;
        for (const TemperatureRoi &roi : qAsConst(temperatureRois))
            camera(roi.camera)->scriptMeasure(roi.position, roi.roi, {{QStringLiteral("value"), kGoodTemperature}});
        return cycle;
    }

    // A new machine on the same board, folder and cameras, as the next start
    // of a monitor that died finds them. Null when that failed.
    CycleEngine *restartMachine()
    {
        stopMachine();
        resetCameraDiscovery();
        return buildMachine() ? cycle : nullptr;
    }

    // start(), then the operator's start of detection, which releases mould
    // close: for tests about what a cycle does to a machine that is already
    // running. (The program's own start keeps mould close blocked until a
    // check passes.)
    CycleEngine *startReleased()
    {
        if (!start())
            return nullptr;
        cycle->startDetection();
        // On the board too, before the test goes on.
        if (!gpControlPort->ioThread()->waitForEcho(gpControlPort->outputWord(), kWaitMs))
            return nullptr;
        return cycle;
    }

    // Started with camera 0 taught at the cavity, and held on the part it
    // found left in the mould. Null when that failed.
    CycleEngine *startHeldOnCavity()
    {
        teachPart(0, {1});
        if (!start())
            return nullptr;
        showPartLeft(0);
        if (!press(1) || cycle->state().screenMode != ScreenNgHold)
            return nullptr;
        return cycle;
    }

    // The operator's start and stop of detection, as the window hands them
    // to the cycle (an operator logged in, the stop confirmed).
    void startStop()
    {
        if (cycle->state().runState == RunStopped)
            cycle->startDetection();
        else
            cycle->stopDetection();
    }

    // --- cameras ---
    TestCamera *camera(int c) const { return dynamic_cast<TestCamera *>(machine->openedCameras().value(c)); }
    // The next frame the camera delivers; the next pass takes it.
    void showEmptyMould(int c) { ASSERT_TRUE(camera(c)->pushFrame(kEmptyMouldGrey)); }
    void showPartLeft(int c) { ASSERT_TRUE(camera(c)->pushFrame(kPartLeftGrey)); }

    // --- the board ---
    // Logical output n (1..10) as the machine last set it.
    static bool output(int n) { return gpControlPort->readIoBit(1, n - 1); }

    // Input n (1..10) on the board, stored by the IO thread when this
    // returns; the event loop does not run, so the next pass is the test's.
    bool setInput(int n, bool on)
    {
        board.command("in " + QByteArray::number(n) + (on ? " 1" : " 0"));
        const quint32 bit = 1u << (n - 1);
        return waitWithoutEvents(
            [bit, on] { return ((gpControlPort->sharedWords().sharedInputWord() & bit) != 0) == on; });
    }
    // One pass of the cycle step, run by the test.
    void pass() { cycle->Run(); }
    // An active edge of input n, seen by a pass of the test's.
    bool press(int n)
    {
        if (!setInput(n, true))
            return false;
        pass();
        return true;
    }
    bool release(int n)
    {
        if (!setInput(n, false))
            return false;
        pass();
        return true;
    }

    template <typename Condition>
    static bool waitWithoutEvents(Condition condition)
    {
        const QDeadlineTimer deadline(kWaitMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // --- what the cycle did ---
    quint16 reg(int address) const { return machine->modbusServer()->registers().readData(address); }
    // A cycle start stamps the start of the result rows; a test marks it to
    // see whether a cycle started since.
    void markRoundStart() { engineState().resultRowStart = kNoCycleStart; }
    bool cycleStartedSinceMark() const { return cycle->state().resultRowStart != kNoCycleStart; }
    static int elapsedAtLeast(double seconds) { return int(seconds * 1000 * kEarliestTimerFraction); }

private:
    struct TemperatureRoi {
        int camera;
        int position;
        int roi;
    };
    struct TaughtRoi {
        int camera;
        int position;
        int tool;
        int lower;
        int upper;
        int outputIndex;
    };
    inline static const QDateTime kNoCycleStart = QDateTime::fromSecsSinceEpoch(0);

    // Up once a pass has taken the board's first inputs, so what a test
    // sets from here on is a change.
    bool buildMachine()
    {
        // Asked in the link's thread: the cycle's own, when it has one.
        const auto linkUp = [this] {
            bool up = false;
            machine->inCycle([&up] { up = gpControlPort->isLinkOpen() && gpControlPort->inputLevelsKnown(); });
            return up;
        };
        if (!buildOnBoard() || !QTest::qWaitFor(linkUp, kWaitMs))
            return false;
        // The test cameras deliver only the frames a test pushes, not a
        // stream: a picture pushed before a long delay is still the one to judge.
        machine->inCycle([this] { engineState().staleFrameMs = std::numeric_limits<qint64>::max(); });
        return true;
    }

    void addRoi(int camera, int position, int tool, int lower, int upper, int outputIndex)
    {
        rois.append({camera, position, tool, lower, upper, outputIndex});
        roiCounts[{camera, position}] += 1;
    }

    bool saveTaughtRois()
    {
        QMap<int, QList<TaughtRoi>> byCamera;
        for (const TaughtRoi &roi : qAsConst(rois))
            byCamera[roi.camera].append(roi);
        for (auto it = byCamera.cbegin(); it != byCamera.cend(); ++it) {
            CammerSingleton record(it.key());
            for (int t = 0; t < kDetectPositions; ++t)
                record.roiShapes.append(RoiShapeList());
            for (const TaughtRoi &roi : it.value()) {
                ROIInterface *shape = createRoiShape(RoiShapeRect);
                shape->bounds = kRoi;
                const int k = record.roiCount[roi.position]++;
                record.toolType[roi.position][k] = roi.tool;
                record.lowerLimit[roi.position][k] = roi.lower;
                record.upperLimit[roi.position][k] = roi.upper;
                record.shapeType[roi.position][k] = RoiShapeRect;
                record.outputIndex[k] = roi.outputIndex;
                record.roiShapes[roi.position].append(shape);
            }
            if (!record.saveToDb(ParameterManager::GetInstance()->paramQuery()))
                return false;
        }
        return true;
    }

    int cameraCount = 1;
    QList<TaughtRoi> rois;
    QMap<QPair<int, int>, int> roiCounts;
    QList<TemperatureRoi> temperatureRois;
};
