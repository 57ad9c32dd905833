#pragma once

// The main window on the IO-board simulator with test cameras whose verdict
// a test decides by the picture it gives them: every camera is taught one
// white-spot ROI at the positions a test names, so a dark frame (the empty
// mould) passes and a bright one (a part left in it) fails.
//
// Two ways to drive the cycle. Tests that are about real time let the
// event loop run and wait for conditions. Tests that must put a picture in
// front of one particular pass run the step themselves: setInput waits for
// the IO thread to store the board's input without running the event loop,
// so no pass runs but the ones the test calls with pass().

#include "mainwindowfixture.h"

#include "detection/roi/cammersingleton.h"
#include "views/cammerwidget.h"
#include "detection/tools/detecttool.h"
#include "control/modbusserver.h"
#include "control/productioncounters.h"
#include "detection/roi/roiinterface.h"
#include "results/temperaturechartdata.h"
#include "testcamera.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTest>

#include <limits>

#include <chrono>
#include <thread>

class CycleTest : public MainWindowTest
{
protected:
    // A wait ends as soon as its condition holds; the bound only matters on
    // a loaded machine.
    static constexpr int kWaitMs = 20000;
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
        MainWindowTest::SetUp();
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

    void TearDown() override
    {
        main = nullptr;
        MainWindowTest::TearDown();
        MoJuWizard::setCycleInThread(false);
    }

    // --- before start() ---
    void useCameras(int count) { cameraCount = count; }
    // The cycle and the IO link run in a thread of their own, as in the
    // program; the test then reaches them only through the window's commands.
    void runCycleInOwnThread() { MoJuWizard::setCycleInThread(true); }
    // Camera n's serial is the prefix and n (start-up keeps a stored order
    // only for serials of at least 9 characters).
    void useSerialPrefix(const QByteArray &prefix) { serialPrefix = prefix; }

    // One white-spot ROI at each of `positions` of `camera`; an NG raises
    // the ROI output `outputIndex` in product pulse mode.
    void teachPart(int camera, const QList<int> &positions, int outputIndex = 0)
    {
        for (int position : positions)
            addRoi(camera, position, ToolWhiteSpotArea, kWhiteThreshold, kWhiteAreaLimit, outputIndex);
    }

    // A temperature ROI at `position`; the test camera answers a good
    // temperature for it.
    void teachTemperature(int camera, int position)
    {
        addRoi(camera, position, ToolTemperature, kTemperatureLow, kTemperatureHigh, 0);
        temperatureRois.append({camera, position, roiCounts.value({camera, position}) - 1});
    }

    // Derives the run fields as the parameter load does, builds the window
    // on the board and waits for the link. Null when that failed.
    MoJuWizard *start()
    {
        applyRunFields(gpSystemParam);
        if (!saveTaughtRois())
            return nullptr;
        const int count = cameraCount;
        const QByteArray prefix = serialPrefix;
        registerCameraDriver(kHikCameraIid, [count, prefix] {
            TestCameraOptions options;
            options.iid = kHikCameraIid;
            // Free-running cameras before the scene a test pushes: a check
            // finds a frame taken after its trigger.
            options.stillScene = true;
            auto *prototype = new TestCamera(options);
            QList<CameraInfo> devices;
            for (int i = 0; i < count; ++i)
                devices << TestCamera::device(kHikCameraIid, prefix + QByteArray::number(i + 1), i);
            prototype->setDevices(devices);
            return prototype;
        });
        main = buildOnBoard();
        // Up, and a pass has taken the board's first inputs: what a test
        // sets from here on is a change.
        if (!main || main->runLayout().cameraCount != count
            || !QTest::qWaitFor([this] { return linkReady(); }, kWaitMs))
            return nullptr;
        for (const TemperatureRoi &roi : qAsConst(temperatureRois))
            camera(roi.camera)->scriptMeasure(roi.position, roi.roi, {{QStringLiteral("value"), kGoodTemperature}});
        // The test cameras deliver only the frames a test pushes, not a
        // stream: a picture pushed before a long delay is still the one to judge.
        main->inCycle([this] { engineState(*main).staleFrameMs = std::numeric_limits<qint64>::max(); });
        return main;
    }

    // A new window on the same board, folder and cameras, as the next start
    // of a monitor that died finds them. Null when that failed.
    MoJuWizard *restartWindow()
    {
        main = nullptr;
        window.reset();
        resetCameraDiscovery();
        qputenv("MOULD_IO_PORT", boardLink().toUtf8());
        main = &build();
        qunsetenv("MOULD_IO_PORT");
        main->startIoLink();
        if (!QTest::qWaitFor([] { return gpControlPort->isLinkOpen() && gpControlPort->inputLevelsKnown(); },
                             kWaitMs))
            return nullptr;
        engineState(*main).staleFrameMs = std::numeric_limits<qint64>::max();
        return main;
    }

    // start(), then the operator's start of detection, which releases mould
    // close: for tests about what a cycle does to a machine that is already
    // running. (The program's own start keeps mould close blocked until a
    // check passes.)
    MoJuWizard *startReleased()
    {
        if (!start())
            return nullptr;
        main->inCycle([](CycleEngine &cycle) { cycle.startDetection(); });
        // On the board too, before the test goes on.
        if (!gpControlPort->ioThread()->waitForEcho(gpControlPort->outputWord(), kWaitMs))
            return nullptr;
        return main;
    }

    // Started with camera 0 taught at the cavity, and held on the part it
    // found left in the mould. Null when that failed.
    MoJuWizard *startHeldOnCavity()
    {
        teachPart(0, {1});
        if (!start())
            return nullptr;
        showPartLeft(0);
        if (!press(1) || main->cycleHere().screenMode != ScreenNgHold)
            return nullptr;
        return main;
    }

    // The link is up and a pass has taken the board's first inputs, asked
    // in the link's thread.
    bool linkReady() const
    {
        bool ready = false;
        main->monitorMachine().inCycle(
            [&ready] { ready = gpControlPort->isLinkOpen() && gpControlPort->inputLevelsKnown(); });
        return ready;
    }

    // --- cameras ---
    TestCamera *camera(int c) const { return dynamic_cast<TestCamera *>(main->openedCameras().value(c)); }
    CammerWidget *view(int c) const { return main->cameras[c]; }
    // The next frame the camera delivers; the next pass takes it.
    void showEmptyMould(int c) { ASSERT_TRUE(camera(c)->pushFrame(kEmptyMouldGrey)); }
    void showPartLeft(int c) { ASSERT_TRUE(camera(c)->pushFrame(kPartLeftGrey)); }
    // With the event loop running: the view took a frame pushed before.
    bool frameTaken(int c, int framesBefore) const
    {
        return QTest::qWaitFor([&] { return view(c)->newFrames() > framesBefore; }, kWaitMs);
    }

    // --- the board ---
    // Logical output n (1..10) as the window last set it.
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
    void pass() { main->inCycle([](CycleEngine &cycle) { cycle.Run(); }); }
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
    quint16 reg(int address) const { return main->pModbusServer->registers().readData(address); }
    // A cycle start stamps the start of the result rows; a test marks it to
    // see whether a cycle started since.
    void markRoundStart() { engineState(*main).resultRowStart = kNoCycleStart; }
    bool cycleStartedSinceMark() const { return main->cycleHere().resultRowStart != kNoCycleStart; }
    static int elapsedAtLeast(double seconds) { return int(seconds * 1000 * kEarliestTimerFraction); }

    MoJuWizard *main = nullptr;

private:
    struct TemperatureRoi {
        int camera;
        int position;
        int roi;
    };
    inline static const QDateTime kNoCycleStart = QDateTime::fromSecsSinceEpoch(0);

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

    struct TaughtRoi {
        int camera;
        int position;
        int tool;
        int lower;
        int upper;
        int outputIndex;
    };
    int cameraCount = 1;
    QByteArray serialPrefix = "SN-";
    QList<TaughtRoi> rois;
    QMap<QPair<int, int>, int> roiCounts;
    QList<TemperatureRoi> temperatureRois;
};
