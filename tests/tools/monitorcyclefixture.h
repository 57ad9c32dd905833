#pragma once

// The monitor in a demo folder against the IO-board simulator: its two
// emulated cameras play the demo mould (empty, or with a part left in
// camera 1's mould). What a test reads back is what the machine and the
// plant see: the outputs on the wire with the simulator's time stamps, the
// Modbus registers, the operation log, the result rows and "count.txt".
#include "detection/roi/cammersingleton.h"
#include "demomouldscene.h"
#include "endtoendtest.h"
#include "control/iocodec/ioframe.h"
#include "../control/modbusclients.h"
#include "control/modbusregistermap.h"
#include "params/parametermanager.h"
#include "control/productioncounters.h"
#include "detection/roi/roiinterface.h"

#include <QFile>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <iostream>
#include <memory>

namespace monitorcycle {

// Outputs and inputs as bits of the 10-bit words (output n is bit n-1).
constexpr quint16 kMouldCloseBlocked = 0x001;  // output 1
constexpr quint16 kEjectorBlocked = 0x002;     // output 2
constexpr quint16 kAlarm = 0x004;              // output 3
constexpr quint16 kAllOutputs = 0x3FF;
constexpr int kMouldOpenInput = 1;
constexpr int kDoorInput = 2;

constexpr int kProductPosition = 0;
constexpr int kCavityPosition = 1;
constexpr int kCameras = DemoMouldScene::kCameras;
inline const QSize kFrame(1920, 1080);

// From the edge on the board to the interlock frame on the board. On an
// idle machine it takes a few tens of milliseconds, well within the 150 ms
// the machine allows (bench_cycle measures it over 200 cycles); with every
// core busy the interface thread waits its turn, and several hundred
// milliseconds have been seen. The bound tells "at the edge" from "after the
// cavity delay".
constexpr int kInterlockBoundMs = 1000;
// Between two frames of the monitor's: either may wait for the IO thread's
// turn, so a timed output measured on the wire may look shorter by this much
// on a loaded machine. Bounds measured from an edge on the board need no
// such allowance.
constexpr int kFrameJitterMs = 250;
// Time on the board between an input's fall and its next rise: the cycle
// step's passes come every 100 ms, later on a loaded machine.
constexpr int kInputSettleMs = 500;
// A new picture in a camera's frames folder reaches the monitor's view
// within this time (the cameras play 30 frames a second, the cycle step
// takes one every 100 ms, later on a loaded machine).
constexpr int kSceneSettleMs = 1000 * kBuildSlowdown;
// Qt's coarse timers may fire up to 5 % early: a lower bound on a timed
// output allows for it.
constexpr double kEarliestTimerFraction = 0.95;
// The monitor's start with two emulated cameras, on a loaded machine.
constexpr int kStartTimeoutMs = kHangWaitMs;

constexpr char kInputsTag[] = "INPUTS";
constexpr char kOutputsTag[] = "OUTPUTS";
constexpr char kRequestTag[] = "RX";
inline const QString kAnyText;

// What the monitor logs of camera n (from 1) when a check found no frame
// begun after its trigger in time, none for seconds, or the camera not
// connected (its link lost); and a position's NG verdict.
inline const QRegularExpression kStarvedCameraLine(
    QStringLiteral(R"(camera (\d+) (delivered no frame|is not connected))"));
inline const QRegularExpression kNgVerdictLine(QStringLiteral(R"(verdict of position \d+ \(\w+\): NG)"));
// Re-checks through the door of a check a loaded machine starved, a second
// of the board's time apart.
constexpr int kStarvedRechecks = 10;
constexpr int kStarvedRecheckGapMs = 1000;

constexpr int kOkRow = 1;  // result column of a result row
constexpr int kNgRow = 0;

enum class Scene { EmptyMould, PartLeft };

inline int atLeastMs(int tenths)
{
    return int(tenths * 100 * kEarliestTimerFraction);
}

// A 32-bit counter as the Modbus master reads it: high half, low half.
inline std::vector<uint16_t> counterPair(int value)
{
    return {uint16_t(quint32(value) >> 16), uint16_t(quint32(value) & 0xFFFF)};
}

// Total, NG and OK cycles as registers 50..55 (and each camera's block) hold them.
inline std::vector<uint16_t> counterBlock(int total, int ng)
{
    std::vector<uint16_t> block;
    for (int value : {total, ng, total - ng}) {
        const std::vector<uint16_t> pair = counterPair(value);
        block.insert(block.end(), pair.begin(), pair.end());
    }
    return block;
}

inline QString hexFrame(const std::array<uint8_t, kIoRequestBytes> &bytes)
{
    QStringList text;
    for (uint8_t b : bytes)
        text << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return text.join(QLatin1Char(' '));
}

struct ResultRow {
    int camera;
    int position;
    int result;
};

class MonitorCycleTest : public EndToEndTest
{
protected:
    void prepareFolder() override { prepareDemoFolder(); }

    void TearDown() override
    {
        if (HasFailure()) {
            // The board's own log is mostly polls; what the cycle did is here.
            std::cerr << "--- simulator, inputs and outputs:\n";
            for (const QString &line : sim.lines()) {
                if (line.contains(QLatin1String(" INPUTS ")) || line.contains(QLatin1String(" OUTPUTS ")))
                    std::cerr << line.toStdString() << '\n';
            }
        }
        modbus.reset();
        EndToEndTest::TearDown();
    }

    // The settings every test starts from (raw output bits equal the
    // logical outputs, no debounce, no watchdog, the cavity check only, no
    // re-check, holding verdicts); `change` adds the test's own.
    void writeCycleParams(const std::function<void(SystemParam &)> &change)
    {
        writeParams([&](SystemParam &p) {
            std::fill(std::begin(p.outputInitState), std::end(p.outputInitState), 0);
            std::fill(std::begin(p.trigInDelay), std::end(p.trigInDelay), 0);
            p.debounceTime = 0;
            p.inputTimeout = 0;
            p.productDetect = 0;
            p.cavityRecheck = 0;
            p.okNgPulse = 0;
            p.closePulse = 0;
            p.isPswUsed = 0;
            p.pswStopDetect = 0;
            change(p);
            idleWord = 0;
            for (int n = 0; n < kMachineOutputs; ++n) {
                if (p.outputInitState[n] != 0)
                    idleWord |= quint16(1u << n);
            }
        });
    }

    // The product position checks what the cavity check does: each camera's
    // cavity ROIs and taught sample copied to position 0.
    void teachProductLikeCavity()
    {
        ParameterManager store;
        store.Init();
        for (int c = 0; c < kCameras; ++c) {
            CammerSingleton record(c);
            const RecordLoadReport report = record.loadFromDb(store.paramQuery(), kFrame, nullptr);
            ASSERT_TRUE(report.tableReadable);
            ASSERT_EQ(record.roiShapes.size(), kDetectPositions);
            const int count = record.roiCount[kCavityPosition];
            ASSERT_GT(count, 0) << "the demo teaches the cavity";
            record.roiCount[kProductPosition] = count;
            for (int k = 0; k < count; ++k) {
                record.toolParam[kProductPosition][k] = record.toolParam[kCavityPosition][k];
                record.lowerLimit[kProductPosition][k] = record.lowerLimit[kCavityPosition][k];
                record.upperLimit[kProductPosition][k] = record.upperLimit[kCavityPosition][k];
                record.toolType[kProductPosition][k] = record.toolType[kCavityPosition][k];
                record.shapeType[kProductPosition][k] = record.shapeType[kCavityPosition][k];
            }
            std::copy(std::begin(record.templateExtra[kCavityPosition]), std::end(record.templateExtra[kCavityPosition]),
                      std::begin(record.templateExtra[kProductPosition]));
            CammerSingleton::clearRoiList(record.roiShapes[kProductPosition]);
            for (ROIInterface *shape : qAsConst(record.roiShapes[kCavityPosition])) {
                QJsonObject form;
                shape->saveJson(form);
                ROIInterface *copy = createRoiShape(shape->type());
                copy->loadJson(form);
                copy->updateBounds();
                record.roiShapes[kProductPosition].append(copy);
            }
            ASSERT_TRUE(record.saveToDb(store.paramQuery()));

            const QString sample = QStringLiteral("cammer%1%2/template0.bmp").arg(c + 1);
            ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("cammer%1%2").arg(c + 1).arg(kProductPosition + 1))));
            ASSERT_TRUE(QFile::copy(path(sample.arg(kCavityPosition + 1)), path(sample.arg(kProductPosition + 1))));
        }
    }

    // The simulator (with `simArguments`), then the monitor with the
    // demo's two emulated cameras, each playing the picture in its frames
    // folder; camera 1 starts with `firstScene`. True once the monitor talks
    // to the board. Mould close is blocked then: nothing was checked yet.
    bool startFreshMonitor(Scene firstScene = Scene::EmptyMould, const QStringList &simArguments = {})
    {
        if (!scene.prepareFrames() || !showScene(1, firstScene))
            return false;
        QProcessEnvironment environment = scene.cameraEnvironment();
        environment.insert(monitorEnvironment);
        return startSim({}, simArguments) && startMonitor(environment)
               && waitForLogLine(QStringLiteral("IO board link up"), kStartTimeoutMs)
               && waitForLogLine(QStringLiteral("EMU-MIND-02"), kStartTimeoutMs);
    }

    // The monitor as a running machine meets it: started, and its first
    // cycle checked good, so mould close is free (in pulse mode a start
    // frees it by itself); then camera 1 shows `firstScene`. The counters,
    // result rows and records of that first cycle are the baseline the
    // helpers below count from.
    bool startCycleMonitor(Scene firstScene = Scene::EmptyMould)
    {
        if (readParams().okNgPulse != 0)
            return startFreshMonitor(firstScene);
        if (!startFreshMonitor(Scene::EmptyMould))
            return false;
        // Mould close is already blocked: the cycle start changes nothing
        // on the wire, the good check releases it.
        // The input stays active until then, past any debounce time.
        const CheckMark before = markCheck();
        const int edge = setInput(kMouldOpenInput, true);
        const int released = edge < 0 ? -1 : releaseByGoodCheck(edge, before);
        // The test's scene has a second to reach the monitor's views
        // before anything can be checked again.
        if (released < 0 || dropInput(kMouldOpenInput) < 0 || !showScene(1, firstScene)
            || !boardTimePassed(released, kSceneSettleMs))
            return false;
        // The first cycle's counts, rows and records have all been written
        // once count.txt holds the cycle.
        if (!waitFor([&] { return readCountFile(path(QString::fromLatin1(kCountFile))).total == 1; }))
            return false;
        baseCounters = readCountFile(path(QString::fromLatin1(kCountFile)));
        if (!waitFor([&] { return allResultRows().size() >= kCameras; }))
            return false;
        baseRows = allResultRows().size();
        baseRecords = allRecords().size();
        return true;
    }

    // The check the edge at line `edge` began releases mould close; the
    // index of the word that released it, or -1. A loaded test machine may
    // starve a camera past the check's wait for a frame begun after its
    // trigger: that check is NG and holds the machine, as it must, and the
    // door re-checks it. Only a check each of whose NG cameras the monitor
    // judged short of a fresh frame, or of its link, is checked again; any
    // other NG of the good scene is a false one and fails the test.
    // `before`: the monitor's log as it was before the edge.
    struct CheckMark {
        QMap<int, int> starved;  // starvedLines()
        int ngVerdicts;
    };
    CheckMark markCheck() const { return {starvedLines(), ngVerdicts()}; }
    int releaseByGoodCheck(int edge) { return releaseByGoodCheck(edge, markCheck()); }
    int releaseByGoodCheck(int edge, CheckMark before)
    {
        const auto released = [](quint16 w) { return (w & kMouldCloseBlocked) == 0; };
        int verdict = waitForOutputs([&](quint16 w) { return released(w) || (w & kAlarm) != 0; }, edge);
        for (int recheck = 0;; ++recheck) {
            if (verdict < 0 || released(logicalWord(verdict)))
                return verdict;
            // The verdict's registers are written before its log line, and
            // what the check said of its cameras before that.
            QSet<int> ng;
            waitFor([&] { return ngVerdicts() > before.ngVerdicts && !(ng = ngCameras()).isEmpty(); });
            const QMap<int, int> starvedNow = starvedLines();
            QSet<int> notStarved;
            for (int c : qAsConst(ng)) {
                if (starvedNow.value(c) <= before.starved.value(c))
                    notStarved << c;
            }
            if (ng.isEmpty() || !notStarved.isEmpty()) {
                ADD_FAILURE() << "a check of the good scene held the machine: "
                              << (ng.isEmpty() ? std::string("no camera judged NG")
                                               : "NG camera(s) " + cameraList(notStarved) + " not short of a frame");
                return -1;
            }
            if (recheck == kStarvedRechecks) {
                ADD_FAILURE() << "camera(s) " << cameraList(ng) << " still starved after " << kStarvedRechecks
                              << " re-checks";
                return -1;
            }
            std::cerr << "the check starved camera(s) " << cameraList(ng) << " (a loaded machine): re-checked\n";
            // The camera has a while to deliver again: a re-check at once
            // would find the same silence.
            if (!boardTimePassed(verdict, kStarvedRecheckGapMs))
                return -1;
            before = markCheck();
            const int opened = setInput(kDoorInput, true);
            if (opened < 0 || !monitorReadBoardSince(opened) || dropInput(kDoorInput) < 0)
                return -1;
            int releasing = -1;
            if (!waitFor([&] {
                    releasing = waitForOutputs(released, opened, 0);
                    return releasing >= 0 || ngVerdicts() > before.ngVerdicts;
                }))
                return -1;
            verdict = releasing >= 0 ? releasing : int(sim.lines().size()) - 1;
        }
    }

    // How often the monitor said so far that camera n (from 1) was short of
    // a frame or of its link, by camera.
    QMap<int, int> starvedLines() const
    {
        QMap<int, int> lines;
        for (QRegularExpressionMatchIterator it = kStarvedCameraLine.globalMatch(logText()); it.hasNext();)
            ++lines[it.next().captured(1).toInt()];
        return lines;
    }
    int ngVerdicts() const { return int(logText().count(kNgVerdictLine)); }
    // The cameras (from 1) the last verdict judged NG, as a Modbus master
    // reads them.
    QSet<int> ngCameras()
    {
        const std::vector<uint16_t> verdicts = readRegisters(
            ModbusRegisterMap::kCameraVerdictRegister, ModbusRegisterMap::kCameraVerdictStride * kCameras);
        QSet<int> ng;
        for (int c = 0; c < kCameras && c * ModbusRegisterMap::kCameraVerdictStride < int(verdicts.size()); ++c) {
            if (verdicts[size_t(c * ModbusRegisterMap::kCameraVerdictStride)] == ModbusRegisterMap::kVerdictNg)
                ng << c + 1;
        }
        return ng;
    }
    static std::string cameraList(const QSet<int> &cameras)
    {
        QList<int> sorted = cameras.values();
        std::sort(sorted.begin(), sorted.end());
        QStringList names;
        for (int c : sorted)
            names << QString::number(c);
        return names.join(QLatin1Char(',')).toStdString();
    }

    // Added to the monitor's environment by the starts above.
    QProcessEnvironment monitorEnvironment;

    // A library of the test's (a probe) loaded into the monitor before its
    // own.
    void preloadIntoMonitor(const QString &library)
    {
        const QString loaded = monitorEnvironment.value(QStringLiteral("LD_PRELOAD"));
        monitorEnvironment.insert(QStringLiteral("LD_PRELOAD"),
                                  loaded.isEmpty() ? library : loaded + QLatin1Char(':') + library);
#if defined(__SANITIZE_ADDRESS__)
        // The probe comes before the sanitizer's runtime in the library list.
        monitorEnvironment.insert(QStringLiteral("ASAN_OPTIONS"),
                                  qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
#endif
    }

    // What camera n (from 1) sees from its next frame on.
    bool showScene(int camera, Scene shown)
    {
        return shown == Scene::PartLeft ? scene.showPartLeft(camera) : scene.showEmptyMould(camera);
    }

    // --- the board ---

    // Input n set on the board; the index of the simulator's INPUTS line.
    // The cycle step samples the inputs on its passes, so an input that
    // falls and rises again between two of them makes no edge: a rise waits
    // until the board has run kInputSettleMs since the input fell.
    int setInput(int n, bool on)
    {
        if (on && lastFall.contains(n))
            boardTimePassed(lastFall.value(n), kInputSettleMs);
        const int from = sim.lines().size();
        sim.command(QByteArray("in ") + QByteArray::number(n) + (on ? " 1" : " 0"));
        int line = -1;
        waitFor([&] { return (line = sim.indexOf(kInputsTag, kAnyText, from)) >= 0; });
        if (!on && line >= 0)
            lastFall[n] = line;
        return line;
    }

    // The simulator's first OUTPUTS line from `from` on whose logical word
    // satisfies `wanted`; -1 when none came in time.
    int waitForOutputs(const std::function<bool(quint16)> &wanted, int from, int timeoutMs = kWaitMs)
    {
        int found = -1;
        int next = from;
        waitFor(
            [&] {
                for (int i = sim.indexOf(kOutputsTag, kAnyText, next); i >= 0;
                     i = sim.indexOf(kOutputsTag, kAnyText, i + 1)) {
                    next = i + 1;
                    if (wanted(logicalWord(i))) {
                        found = i;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }

    int waitForOutputOn(quint16 bits, int from) { return waitForOutputs([bits](quint16 w) { return (w & bits) == bits; }, from); }
    int waitForOutputOff(quint16 bits, int from) { return waitForOutputs([bits](quint16 w) { return (w & bits) == 0; }, from); }

    // The word an INPUTS or OUTPUTS line reports (raw levels).
    quint16 rawWord(int line) const
    {
        const QString text = sim.lines().value(line);
        const int at = text.indexOf(QLatin1String(" 0x"));
        return at < 0 ? 0 : text.mid(at + 3, 3).toUShort(nullptr, 16);
    }
    quint16 logicalWord(int line) const { return rawWord(line) ^ idleWord; }

    // Logical output words the board applied after line `from`.
    QList<quint16> outputsSince(int from) const
    {
        QList<quint16> words;
        for (int i = sim.indexOf(kOutputsTag, kAnyText, from + 1); i >= 0; i = sim.indexOf(kOutputsTag, kAnyText, i + 1))
            words << logicalWord(i);
        return words;
    }

    qint64 msBetween(int firstLine, int laterLine) const
    {
        return sim.stamp(firstLine).msecsTo(sim.stamp(laterLine));
    }

    // Waits until the board's log (it logs every request, one every few
    // milliseconds) has gone `ms` past line `line`.
    bool boardTimePassed(int line, int ms)
    {
        const QDateTime until = sim.stamp(line).addMSecs(ms);
        return waitFor([&] { return sim.stamp(sim.lines().size() - 1) >= until; });
    }

    // Waits until the monitor has read the board at least twice since line
    // `line`: a reply after it carries the inputs of that moment.
    bool monitorReadBoardSince(int line)
    {
        return waitFor([&] { return sim.countBetween(kRequestTag, line, sim.lines().size()) >= 2; });
    }

    // Input n goes inactive and the monitor has read it; the tests drop
    // input 1 while a cycle runs and raise it again for the next one. The
    // index of the INPUTS line.
    int dropInput(int n)
    {
        const int line = setInput(n, false);
        return line >= 0 && monitorReadBoardSince(line) ? line : -1;
    }

    // --- the monitor ---

    std::vector<uint16_t> readRegisters(int start, int count)
    {
        if (!modbus) {
            modbus = std::make_unique<LibModbusClient>(modbusPort);
            if (!modbus->connect()) {
                modbus.reset();
                return {};
            }
        }
        std::optional<std::vector<uint16_t>> values = modbus->read(start, count);
        if (!values) {
            modbus.reset();
            return {};
        }
        return *values;
    }

    // Registers from `start` on read `expected`, waited for: the counters
    // are written after the outputs went out.
    void expectRegisters(int start, const std::vector<uint16_t> &expected)
    {
        const int count = int(expected.size());
        waitFor([&] { return readRegisters(start, count) == expected; });
        EXPECT_EQ(readRegisters(start, count), expected) << "registers from " << start;
    }

    // Counters since the baseline (startCycleMonitor's first cycle).
    void expectCounters(int total, int ng, const std::vector<std::pair<int, int>> &cameras)
    {
        expectRegisters(ModbusRegisterMap::kCountersRegister,
                        counterBlock(total + baseCounters.total, ng + baseCounters.ng));
        for (int c = 0; c < int(cameras.size()); ++c) {
            expectRegisters(ModbusRegisterMap::kCameraCountersRegister + ModbusRegisterMap::kCameraCountersStride * c,
                            counterBlock(cameras[c].first + baseCounters.cameraTotal[c],
                                         cameras[c].second + baseCounters.cameraNg[c]));
        }
    }

    // Every result row (one per camera detection), in order.
    QList<ResultRow> allResultRows() const
    {
        QList<ResultRow> rows;
        const QString query = QStringLiteral("select idx_camera, idx_detect, result from res_report order by idx");
        for (const QVariantList &row : queryDb(QStringLiteral("ResStatistics.db"), query))
            rows.append({row.value(0).toInt(), row.value(1).toInt(), row.value(2).toInt()});
        return rows;
    }
    // The rows since the baseline.
    QList<ResultRow> resultRows() const { return allResultRows().mid(baseRows); }

    int resultRowCount(int camera, int position, int result) const
    {
        int n = 0;
        for (const ResultRow &row : resultRows())
            n += row.camera == camera && row.position == position && row.result == result ? 1 : 0;
        return n;
    }

    QStringList allRecords() const
    {
        QStringList texts;
        for (const QVariantList &row : queryDb(QStringLiteral("RECORD.db"), QStringLiteral("select remarks from RECORD")))
            texts << row.value(0).toString();
        return texts;
    }
    // The operation-log texts since the baseline.
    QStringList records() const { return allRecords().mid(baseRecords); }
    bool waitForRecord(const QString &text)
    {
        return waitFor([&] { return !records().filter(text).isEmpty(); });
    }

    // count.txt less the baseline.
    ProductionCounters countFile() const
    {
        ProductionCounters counts = readCountFile(path(QString::fromLatin1(kCountFile)));
        counts.total -= baseCounters.total;
        counts.ng -= baseCounters.ng;
        for (int c = 0; c < ProductionCounters::kCameras; ++c) {
            counts.cameraTotal[c] -= baseCounters.cameraTotal[c];
            counts.cameraNg[c] -= baseCounters.cameraNg[c];
        }
        return counts;
    }
    bool waitForCountFile(int total, int ng)
    {
        return waitFor([&] {
            const ProductionCounters c = countFile();
            return c.total == total && c.ng == ng;
        });
    }

    // One cycle from an edge of input 1 (inactive before) to the cavity
    // verdict that releases the mould; input 1 drops during the delay. The
    // index of the release, -1 when it did not come.
    int runGoodCycle()
    {
        const int edge = setInput(kMouldOpenInput, true);
        const int blocked = waitForOutputOn(kMouldCloseBlocked, edge);
        if (blocked < 0 || dropInput(kMouldOpenInput) < 0)
            return -1;
        return waitForOutputOff(kMouldCloseBlocked, blocked);
    }

    DemoMouldScene scene{root()};

    quint16 idleWord = 0;
    std::unique_ptr<LibModbusClient> modbus;
    ProductionCounters baseCounters{};
    int baseRows = 0;
    int baseRecords = 0;
    QMap<int, int> lastFall;  // input -> its last INPUTS line going inactive
};

}  // namespace monitorcycle
