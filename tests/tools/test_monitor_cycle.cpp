// The mould cycle end to end: the real monitor in a demo folder, its two
// emulated cameras playing the demo mould (empty, or with a part left in
// camera 1's mould), against the IO-board simulator. What the tests read
// back is what the machine and the plant see: the outputs on the wire with
// the simulator's time stamps, the Modbus registers, the operation log, the
// result rows and "count.txt".
//
// The camera's picture is changed only where the cycle leaves a second or
// more before the next detection (a delay, a hold, a run of re-checks), so
// the detection always judges the new picture.
#include "cammersingleton.h"
#include "demomouldscene.h"
#include "endtoendtest.h"
#include "ioframe.h"
#include "modbusclients.h"
#include "modbusregistermap.h"
#include "parametermanager.h"
#include "productioncounters.h"
#include "roiinterface.h"

#include <QFile>
#include <QJsonObject>
#include <QMap>

#include <iostream>
#include <memory>

namespace {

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
const QSize kFrame(1920, 1080);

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
// Qt's coarse timers may fire up to 5 % early: a lower bound on a timed
// output allows for it.
constexpr double kEarliestTimerFraction = 0.95;
// The monitor's start with two emulated cameras, on a loaded machine.
constexpr int kStartTimeoutMs = 60000;

constexpr char kInputsTag[] = "INPUTS";
constexpr char kOutputsTag[] = "OUTPUTS";
constexpr char kRequestTag[] = "RX";
const QString kAnyText;

constexpr int kOkRow = 1;  // result column of a result row
constexpr int kNgRow = 0;

enum class Scene { EmptyMould, PartLeft };

int atLeastMs(int tenths)
{
    return int(tenths * 100 * kEarliestTimerFraction);
}

// A 32-bit counter as the Modbus master reads it: high half, low half.
std::vector<uint16_t> counterPair(int value)
{
    return {uint16_t(quint32(value) >> 16), uint16_t(quint32(value) & 0xFFFF)};
}

// Total, NG and OK cycles as registers 50..55 (and each camera's block) hold them.
std::vector<uint16_t> counterBlock(int total, int ng)
{
    std::vector<uint16_t> block;
    for (int value : {total, ng, total - ng}) {
        const std::vector<uint16_t> pair = counterPair(value);
        block.insert(block.end(), pair.begin(), pair.end());
    }
    return block;
}

QString hexFrame(const std::array<uint8_t, kIoRequestBytes> &bytes)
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

    // The simulator, then the monitor with the demo's two emulated cameras,
    // each playing the picture in its frames folder; camera 1 starts with
    // `firstScene`. True once the monitor talks to the board.
    bool startCycleMonitor(Scene firstScene = Scene::EmptyMould)
    {
        if (!scene.prepareFrames() || !showScene(1, firstScene))
            return false;
        return startSim() && startMonitor(scene.cameraEnvironment())
               && waitForLogLine(QStringLiteral("IO board link up"), kStartTimeoutMs)
               && waitForLogLine(QStringLiteral("EMU-MIND-02"), kStartTimeoutMs);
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

    void expectCounters(int total, int ng, const std::vector<std::pair<int, int>> &cameras)
    {
        expectRegisters(ModbusRegisterMap::kCountersRegister, counterBlock(total, ng));
        for (int c = 0; c < int(cameras.size()); ++c) {
            expectRegisters(ModbusRegisterMap::kCameraCountersRegister + ModbusRegisterMap::kCameraCountersStride * c,
                            counterBlock(cameras[c].first, cameras[c].second));
        }
    }

    // Every result row (one per camera detection), in order.
    QList<ResultRow> resultRows() const
    {
        QList<ResultRow> rows;
        const QString query = QStringLiteral("select idx_camera, idx_detect, result from res_report order by idx");
        for (const QVariantList &row : queryDb(QStringLiteral("ResStatistics.db"), query))
            rows.append({row.value(0).toInt(), row.value(1).toInt(), row.value(2).toInt()});
        return rows;
    }

    int resultRowCount(int camera, int position, int result) const
    {
        int n = 0;
        for (const ResultRow &row : resultRows())
            n += row.camera == camera && row.position == position && row.result == result ? 1 : 0;
        return n;
    }

    QStringList records() const
    {
        QStringList texts;
        for (const QVariantList &row : queryDb(QStringLiteral("RECORD.db"), QStringLiteral("select remarks from RECORD")))
            texts << row.value(0).toString();
        return texts;
    }
    bool waitForRecord(const QString &text)
    {
        return waitFor([&] { return !records().filter(text).isEmpty(); });
    }

    ProductionCounters countFile() const { return readCountFile(path(QString::fromLatin1(kCountFile))); }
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
    QMap<int, int> lastFall;  // input -> its last INPUTS line going inactive
};

// An edge of input 1 blocks the mould close at once; the cavity's OK
// verdict releases it after the delay, publishes the verdict and the
// counters and stores them. An edge during the delay starts nothing.
TEST_F(MonitorCycleTest, AGoodCycleBlocksTheMouldUntilTheCavityVerdictAndIsCountedOnce)
{
    constexpr int kCavityDelay = 20;  // tenths
    writeCycleParams([](SystemParam &p) { p.trigInDelay[kCavityPosition] = kCavityDelay; });
    ASSERT_TRUE(startCycleMonitor());

    const int edge = setInput(kMouldOpenInput, true);
    ASSERT_GE(edge, 0);
    const int blocked = waitForOutputs([](quint16 w) { return w != 0; }, edge);
    ASSERT_GE(blocked, 0) << "the cycle start blocks the mould close";
    EXPECT_EQ(logicalWord(blocked), kMouldCloseBlocked) << "and nothing else";
    const qint64 latencyMs = msBetween(edge, blocked);
    RecordProperty("interlockLatencyMs", int(latencyMs));
    EXPECT_LE(latencyMs, kInterlockBoundMs) << "from the edge to the interlock on the wire";

    // A second edge while the cavity delay runs.
    ASSERT_GE(dropInput(kMouldOpenInput), 0);
    const int secondEdge = setInput(kMouldOpenInput, true);
    ASSERT_TRUE(monitorReadBoardSince(secondEdge));

    const int released = waitForOutputOff(kMouldCloseBlocked, blocked);
    ASSERT_GE(released, 0) << "the OK verdict releases the mould";
    ASSERT_LT(secondEdge, released) << "the second edge came during the delay";
    EXPECT_GE(msBetween(edge, released), atLeastMs(kCavityDelay));
    EXPECT_EQ(outputsSince(edge), (QList<quint16>{kMouldCloseBlocked, 0})) << "no alarm, no other output";

    expectCounters(1, 0, {{1, 0}, {1, 0}});
    expectRegisters(ModbusRegisterMap::kVerdictRegister, {1, 1, 1, 1, 1, 1, 1, 1, 1});
    ASSERT_TRUE(waitForCountFile(1, 0)) << "count.txt holds the good cycle";
    EXPECT_EQ(countFile().cameraTotal[0], 1);
    EXPECT_EQ(countFile().cameraTotal[1], 1);
    EXPECT_EQ(countFile().cameraNg[0], 0);

    // Had the second edge been kept, its cycle would start now.
    ASSERT_GE(dropInput(kMouldOpenInput), 0);
    ASSERT_TRUE(boardTimePassed(released, 1000));
    EXPECT_TRUE(outputsSince(released).isEmpty()) << "the edge during the delay started no cycle";

    ASSERT_GE(runGoodCycle(), 0);
    expectCounters(2, 0, {{2, 0}, {2, 0}});
    EXPECT_TRUE(waitForCountFile(2, 0));
}

// With a debounce time an edge counts only when the input is still active
// once the time is up.
TEST_F(MonitorCycleTest, APulseShorterThanTheDebounceTimeStartsNothingAndAHeldInputStartsTheCycleAfterIt)
{
    constexpr int kDebounce = 10;  // tenths
    writeCycleParams([](SystemParam &p) {
        p.debounceTime = kDebounce;
        p.trigInDelay[kCavityPosition] = 1;
    });
    ASSERT_TRUE(startCycleMonitor());

    const int pulse = setInput(kMouldOpenInput, true);
    ASSERT_TRUE(monitorReadBoardSince(pulse)) << "the monitor saw the input active";
    const int pulseEnd = setInput(kMouldOpenInput, false);
    ASSERT_LT(msBetween(pulse, pulseEnd), kDebounce * 100) << "the pulse ended within the debounce time";
    ASSERT_TRUE(boardTimePassed(pulse, kDebounce * 100 * 2));
    EXPECT_TRUE(outputsSince(pulse).isEmpty()) << "a short pulse starts no cycle";

    const int held = setInput(kMouldOpenInput, true);
    const int blocked = waitForOutputOn(kMouldCloseBlocked, held);
    ASSERT_GE(blocked, 0) << "the held input starts the cycle";
    EXPECT_GE(msBetween(held, blocked), atLeastMs(kDebounce));
    EXPECT_GE(waitForOutputOff(kMouldCloseBlocked, blocked), 0);
    expectCounters(1, 0, {{1, 0}, {1, 0}});
}

// Product detection on: the edge blocks mould close and ejection; the
// product verdict frees the ejector after its delay, the cavity verdict the
// mould after both delays. Then a part left in the mould holds the machine
// at the product position; the door's good re-check ends the hold and the
// cavity detection follows with only its own delay, with no new edge.
TEST_F(MonitorCycleTest, ProductAndCavityVerdictsReleaseTheirInterlocksAndAReleasedProductHoldGoesOnToTheCavity)
{
    constexpr int kProductDelay = 20;  // tenths
    constexpr int kCavityDelay = 5;
    teachProductLikeCavity();
    writeCycleParams([](SystemParam &p) {
        p.productDetect = 1;
        p.trigInDelay[kProductPosition] = kProductDelay;
        p.trigInDelay[kCavityPosition] = kCavityDelay;
    });
    ASSERT_TRUE(startCycleMonitor());

    int edge = setInput(kMouldOpenInput, true);
    const int blocked = waitForOutputs([](quint16 w) { return w != 0; }, edge);
    ASSERT_GE(blocked, 0);
    EXPECT_EQ(logicalWord(blocked), kMouldCloseBlocked | kEjectorBlocked) << "both at the cycle start";
    ASSERT_GE(dropInput(kMouldOpenInput), 0);
    const int ejectorFree = waitForOutputOff(kEjectorBlocked, blocked);
    ASSERT_GE(ejectorFree, 0) << "the product verdict frees the ejector";
    EXPECT_EQ(logicalWord(ejectorFree), kMouldCloseBlocked) << "the mould stays blocked";
    EXPECT_GE(msBetween(edge, ejectorFree), atLeastMs(kProductDelay));
    const int mouldFree = waitForOutputOff(kMouldCloseBlocked, ejectorFree);
    ASSERT_GE(mouldFree, 0) << "the cavity verdict frees the mould";
    EXPECT_GE(msBetween(edge, mouldFree), atLeastMs(kProductDelay + kCavityDelay));
    expectCounters(1, 0, {{1, 0}, {1, 0}});
    ASSERT_TRUE(waitForCountFile(1, 0));

    // A part stays in camera 1's mould: the product check holds the machine.
    ASSERT_TRUE(showScene(1, Scene::PartLeft));
    edge = setInput(kMouldOpenInput, true);
    const int held = waitForOutputOn(kAlarm, edge);
    ASSERT_GE(held, 0) << "the product NG raises the alarm";
    ASSERT_GE(dropInput(kMouldOpenInput), 0);
    EXPECT_EQ(logicalWord(held), kMouldCloseBlocked | kEjectorBlocked | kAlarm);
    expectRegisters(ModbusRegisterMap::kNgHoldRegister, {1});
    EXPECT_TRUE(waitForRecord(QStringLiteral("1号相机 报警")));

    // The operator takes the part out; the hold waits for the door, past
    // the time the cavity would have taken.
    ASSERT_TRUE(showScene(1, Scene::EmptyMould));
    ASSERT_TRUE(boardTimePassed(held, (kProductDelay + kCavityDelay) * 100));
    EXPECT_TRUE(outputsSince(held).isEmpty()) << "nothing moves while held";

    const int door = setInput(kDoorInput, true);
    const int holdEnd = waitForOutputOff(kEjectorBlocked | kAlarm, door);
    ASSERT_GE(holdEnd, 0) << "the door's good re-check ends the hold";
    EXPECT_EQ(logicalWord(holdEnd), kMouldCloseBlocked) << "the mould waits for the cavity";
    expectRegisters(ModbusRegisterMap::kNgHoldRegister, {0});
    setInput(kDoorInput, false);

    const int cavityOk = waitForOutputOff(kMouldCloseBlocked, holdEnd);
    ASSERT_GE(cavityOk, 0) << "the cavity detection follows without a new edge";
    EXPECT_GE(msBetween(door, cavityOk), atLeastMs(kCavityDelay));
    EXPECT_LT(msBetween(holdEnd, cavityOk), (kProductDelay + kCavityDelay) * 100)
        << "its own delay, not the product's and the cavity's together";
    expectCounters(2, 1, {{2, 1}, {2, 0}});
    EXPECT_TRUE(waitForCountFile(2, 1));
}

// A part left in the cavity without re-checks: the machine is held with the
// alarm on and the NG counted until the door's re-check finds the mould
// empty; an edge while held starts nothing, before or after the release.
TEST_F(MonitorCycleTest, ACavityNgHoldsTheMachineWithTheAlarmUntilTheDoorReleasesIt)
{
    constexpr int kCavityDelay = 5;  // tenths
    writeCycleParams([](SystemParam &p) { p.trigInDelay[kCavityPosition] = kCavityDelay; });
    ASSERT_TRUE(startCycleMonitor(Scene::PartLeft));

    const int edge = setInput(kMouldOpenInput, true);
    const int held = waitForOutputOn(kAlarm, edge);
    ASSERT_GE(held, 0) << "the NG raises the alarm";
    EXPECT_EQ(logicalWord(held), kMouldCloseBlocked | kAlarm);
    EXPECT_EQ(outputsSince(edge), (QList<quint16>{kMouldCloseBlocked, kMouldCloseBlocked | kAlarm}));
    expectRegisters(ModbusRegisterMap::kNgHoldRegister, {2});
    expectRegisters(ModbusRegisterMap::kVerdictRegister, {2, 2, 1, 2, 2, 1, 1, 1, 1});
    expectCounters(1, 1, {{1, 1}, {1, 0}});
    ASSERT_TRUE(waitForRecord(QStringLiteral("1号相机 报警")));
    EXPECT_EQ(records().filter(QStringLiteral("报警")), QStringList{QStringLiteral("1号相机 报警")})
        << "the line names camera 1 only";

    // The operator takes the part out; the mould opens again and starts
    // nothing while held.
    ASSERT_TRUE(showScene(1, Scene::EmptyMould));
    const int rowsHeld = resultRows().size();
    ASSERT_GE(dropInput(kMouldOpenInput), 0);
    const int heldEdge = setInput(kMouldOpenInput, true);
    ASSERT_TRUE(boardTimePassed(heldEdge, kCavityDelay * 100 * 3));
    EXPECT_TRUE(outputsSince(held).isEmpty()) << "no cycle while held";
    EXPECT_EQ(resultRows().size(), rowsHeld) << "no detection while held";
    EXPECT_EQ(countFile().total, 0) << "count.txt is stored by good verdicts only";

    const int door = setInput(kDoorInput, true);
    const int released = waitForOutputOff(kMouldCloseBlocked | kAlarm, door);
    ASSERT_GE(released, 0) << "the door's good re-check releases the hold";
    expectRegisters(ModbusRegisterMap::kNgHoldRegister, {0});
    setInput(kDoorInput, false);
    ASSERT_GE(dropInput(kMouldOpenInput), 0);
    ASSERT_TRUE(boardTimePassed(released, kCavityDelay * 100 * 3));
    EXPECT_TRUE(outputsSince(released).isEmpty()) << "the edge seen while held starts no cycle";
    expectCounters(1, 1, {{1, 1}, {1, 0}});

    ASSERT_GE(runGoodCycle(), 0) << "the next edge starts the next cycle";
    expectCounters(2, 1, {{2, 1}, {2, 0}});
    EXPECT_TRUE(waitForCountFile(2, 1));
}

// With re-checks left a cavity NG is looked at again; the part taken out
// before they run out ends the cycle good: no alarm, no hold, one OK cycle.
TEST_F(MonitorCycleTest, ReChecksThatEndGoodNeverRaiseTheAlarmAndCountOneGoodCycle)
{
    // Re-checks run one per pass (every 100 ms): enough of them to take
    // the part out after the second NG.
    constexpr int kRechecks = 50;
    writeCycleParams([](SystemParam &p) {
        p.trigInDelay[kCavityPosition] = 1;
        p.cavityRecheck = kRechecks;
    });
    ASSERT_TRUE(startCycleMonitor(Scene::PartLeft));

    const int edge = setInput(kMouldOpenInput, true);
    ASSERT_TRUE(waitFor([&] { return resultRowCount(0, kCavityPosition, kNgRow) >= 2; }))
        << "the detection and a re-check found the part";
    ASSERT_TRUE(showScene(1, Scene::EmptyMould));
    const int released = waitForOutputOff(kMouldCloseBlocked, waitForOutputOn(kMouldCloseBlocked, edge));
    ASSERT_GE(released, 0) << "a good re-check releases the mould";

    EXPECT_EQ(outputsSince(edge), (QList<quint16>{kMouldCloseBlocked, 0})) << "never the alarm";
    const QList<ResultRow> rows = resultRows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last().result, kOkRow) << "the last detection was good";
    EXPECT_GE(resultRowCount(0, kCavityPosition, kNgRow), 2);
    expectRegisters(ModbusRegisterMap::kNgHoldRegister, {0});
    expectCounters(1, 0, {{1, 0}, {1, 0}});
    EXPECT_TRUE(waitForCountFile(1, 0));
    EXPECT_TRUE(records().filter(QStringLiteral("报警")).isEmpty());
}

// Pulse mode: a verdict pulses its outputs for the close pulse and the
// machine never waits; both verdicts are counted and stored.
TEST_F(MonitorCycleTest, InPulseModeNgAndOkPulseTheirOutputsForTheClosePulseAndNeverHold)
{
    constexpr int kClosePulse = 10;  // tenths
    constexpr int kCavityDelay = 5;
    writeCycleParams([](SystemParam &p) {
        p.okNgPulse = 1;
        p.closePulse = kClosePulse;
        p.trigInDelay[kCavityPosition] = kCavityDelay;
    });
    ASSERT_TRUE(startCycleMonitor(Scene::PartLeft));

    int edge = setInput(kMouldOpenInput, true);
    const int ngPulse = waitForOutputs([](quint16 w) { return w != 0; }, edge);
    ASSERT_GE(ngPulse, 0);
    EXPECT_EQ(logicalWord(ngPulse), kMouldCloseBlocked | kAlarm) << "NG: outputs 1 and 3, nothing at the start";
    ASSERT_GE(dropInput(kMouldOpenInput), 0);
    ASSERT_TRUE(showScene(1, Scene::EmptyMould));
    const int ngEnd = waitForOutputs([](quint16 w) { return w == 0; }, ngPulse);
    ASSERT_GE(ngEnd, 0);
    EXPECT_GE(msBetween(ngPulse, ngEnd), atLeastMs(kClosePulse) - kFrameJitterMs);
    EXPECT_GE(msBetween(edge, ngEnd), atLeastMs(kCavityDelay + kClosePulse));
    expectRegisters(ModbusRegisterMap::kNgHoldRegister, {0});
    EXPECT_TRUE(waitForCountFile(1, 1)) << "pulse mode stores an NG cycle too";

    edge = setInput(kMouldOpenInput, true);
    const int okPulse = waitForOutputs([](quint16 w) { return w != 0; }, edge);
    ASSERT_GE(okPulse, 0) << "the next edge starts a cycle: nothing was held";
    EXPECT_EQ(logicalWord(okPulse), kEjectorBlocked) << "OK: output 2";
    const int okEnd = waitForOutputs([](quint16 w) { return w == 0; }, okPulse);
    ASSERT_GE(okEnd, 0);
    EXPECT_GE(msBetween(okPulse, okEnd), atLeastMs(kClosePulse) - kFrameJitterMs);
    EXPECT_GE(msBetween(edge, okEnd), atLeastMs(kCavityDelay + kClosePulse));

    expectCounters(2, 1, {{2, 1}, {2, 0}});
    EXPECT_TRUE(waitForCountFile(2, 1));
    EXPECT_TRUE(records().filter(QStringLiteral("报警")).isEmpty()) << "never a hold";
}

// No input for the time-out after a cycle start blocks the mould close and
// is written to the operation log.
TEST_F(MonitorCycleTest, TheInputTimeOutBlocksTheMouldAndIsRecorded)
{
    constexpr int kTimeoutSeconds = 2;
    writeCycleParams([](SystemParam &p) {
        p.inputTimeout = kTimeoutSeconds;
        p.trigInDelay[kCavityPosition] = 1;
    });
    ASSERT_TRUE(startCycleMonitor());

    const int edge = setInput(kMouldOpenInput, true);
    const int released = waitForOutputOff(kMouldCloseBlocked, waitForOutputOn(kMouldCloseBlocked, edge));
    ASSERT_GE(released, 0);
    const int warned = waitForOutputOn(kMouldCloseBlocked, released);
    ASSERT_GE(warned, 0) << "the watchdog blocks the mould";
    EXPECT_GE(msBetween(edge, warned), int(kTimeoutSeconds * 1000 * kEarliestTimerFraction));
    EXPECT_EQ(logicalWord(warned), kMouldCloseBlocked);
    EXPECT_TRUE(waitForRecord(QStringLiteral("警告：长时间没有输入信号！")));
}

// Every output idling at 1: what goes on the wire is the inverted logical
// word, framed as the board takes it.
TEST_F(MonitorCycleTest, WithEveryOutputIdlingAtOneTheFramesCarryTheInvertedWords)
{
    writeCycleParams([](SystemParam &p) {
        std::fill(std::begin(p.outputInitState), std::end(p.outputInitState), 1);
        p.trigInDelay[kCavityPosition] = 5;
    });
    ASSERT_EQ(idleWord, kAllOutputs);
    ASSERT_TRUE(startCycleMonitor(Scene::PartLeft));
    ASSERT_TRUE(waitForOutputs([](quint16 w) { return w == 0; }, 0) >= 0) << "the idle word";

    const int edge = setInput(kMouldOpenInput, true);
    const int held = waitForOutputOn(kAlarm, edge);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(showScene(1, Scene::EmptyMould));
    ASSERT_TRUE(boardTimePassed(held, 1000));
    const int door = setInput(kDoorInput, true);
    const int released = waitForOutputOff(kMouldCloseBlocked | kAlarm, door);
    ASSERT_GE(released, 0);

    QList<quint16> raw;
    for (int i = sim.indexOf(kOutputsTag, kAnyText, edge); i >= 0 && i <= released;
         i = sim.indexOf(kOutputsTag, kAnyText, i + 1))
        raw << rawWord(i);
    QList<quint16> logical;
    for (quint16 w : raw)
        logical << quint16(~w & kAllOutputs);
    // The release frees the mould and then ends the hold; the link may send
    // the two words apart.
    logical.removeAll(kAlarm);
    EXPECT_EQ(logical, (QList<quint16>{kMouldCloseBlocked, kMouldCloseBlocked | kAlarm, 0}));

    const QStringList frames = sim.frames();
    for (quint16 w : raw) {
        const QString frame = hexFrame(IoRequestFrame::setOutputs(w).encode());
        EXPECT_TRUE(frames.contains(frame)) << qPrintable(frame) << " for the raw word " << w;
    }
}

}  // namespace
