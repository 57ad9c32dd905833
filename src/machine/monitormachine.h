#pragma once

#include "control/cycle/cycleengine.h"
#include "control/cycle/cyclethread.h"
#include "control/modbuswrites.h"
#include "control/operationlog.h"
#include "control/productioncounters.h"
#include "params/runlayout.h"
#include "base/threadcalls.h"

#include <QDateTime>
#include <QDir>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class CameraInterface;
class CameraStations;
class ControlPort;
class MachineCycleGlue;
class MachineScreen;
class ModbusServer;
class QueuedCycleScreen;
class ResStatisticsStore;
class QTimer;
class SaveFialImageThread;

// The monitor's machine side, without a screen: the cycle engine and the
// camera stations it asks, the IO-board link, the Modbus server, the
// operation log, the result store, the publishing link and the writer of
// the result pictures, wired to one another. What the screen shows goes to
// a MachineScreen.
//
// Ownership: the owner (the main window, or a test) makes it in the
// interface thread and destroys it there; it owns everything above, the
// opened cameras too. The engine and the IO link run in the interface
// thread, or, with `cycleInThread`, in a thread of their own (CycleThread)
// from startIoLink() on; commands reach them through inCycle().
//
// Made in three steps, so the owner can build its views in between: the
// constructor (the link holds mould close from its first word), openCameras()
// (the stations the views are made on), start() (serving and detecting,
// each camera's link watched by its station's link thread); then
// startIoLink() starts the IO thread.
class MonitorMachine : public QObject
{
    Q_OBJECT
public:
    static constexpr int kOutcomes = 2;  // NG, OK

    // record: the active parameters (null: the defaults); station: the one
    // the parameter load derived (kStationUnchanged keeps 0). startedLink:
    // the IO link the program started before anything else loaded, on
    // `record`, its IO thread already talking to the board; taken over as
    // it is, so the line is never closed in between. Null: the machine
    // makes its own, started by startIoLink().
    MonitorMachine(const SystemParam *record, bool cycleInThread, int loadedStation, MachineScreen &screen,
                   std::unique_ptr<ControlPort> startedLink = nullptr);
    // The cycle thread joined, then the pictures still queued written, the
    // Modbus port, the stations and the cameras closed. Views on the
    // stations must be gone before.
    ~MonitorMachine() override;

    const SystemParam &params() const;
    bool cycleInOwnThread() const { return cycleInThread; }
    // What this run was started with: the positions and template slots from
    // the record it was made on, the cameras from openCameras(). Fixed from
    // then on; screens are made with a copy.
    const RunLayout &runLayout() const { return layout; }

    // Finds the cameras (the saved serials first), opens them and makes a
    // station for each.
    void openCameras();
    // The Modbus server, the alarm-image folders and writer, the operation
    // log's day, the result store; the status lamps lit (the engine writes
    // them from here on, in its thread); detection starts without releasing
    // anything, the counters and registers are read back, the cameras grab
    // and a hold the last run ended in is in force again. The Modbus port
    // serves, the run state is published and the cameras' links are
    // watched from here.
    void start();
    // Starts the IO thread, with the cycle thread first where the engine
    // runs in one. Every input change starts a pass of the cycle.
    void startIoLink();
    // Joins the cycle thread with the engine and the link back in this one,
    // their timers stopped (nothing when there is none): for the machine's
    // end only.
    void stopCycleThread();

    // Runs a command of the cycle engine in the engine's thread and waits
    // for it; the shown state follows it.
    void inCycle(const std::function<void()> &command);
    // Settings applied, a parameter group switched or stored (in this
    // thread): the camera stations take a copy of `record` between their
    // checks, the cycle and its link one through the command queue, each
    // followed from the next check or pass on; a two-station machine runs at
    // `station` (kStationUnchanged keeps its station). Returns once the
    // cycle took it.
    void applyParams(const SystemParam &record, int station = kStationUnchanged);
    // The operator's settings from the dialog, as applyParams() takes them,
    // or refused during an NG hold (the cycle decides in its thread, in the
    // same command that applies them): nothing follows `record` then.
    // Returns the reason of a refusal for the operator, empty when applied.
    QString applySettings(const SystemParam &record, int station = kStationUnchanged);
    // Mould close blocked on the board before the program ends; then the
    // counts and the hold handed to their writer are waited for (at most
    // its answer bound) in the calling thread.
    bool holdForExit();
    // The counters handed to their writer and waited for as above, before a
    // shutdown or a restart the operator asked for.
    void storeCountsBeforeEnd();
    // holdForExit, then the IO thread stopped: the board keeps that word,
    // whatever the cycle still does, until a new instance drives it.
    bool holdAndEndIoLink();
    // Every station's camera grabs anew, or stops and closes (posted to
    // each camera's link thread).
    void restartGrabbing();
    void closeCameras();
    // The device defaults of camera `camera` read into a copy of `edited`
    // in its link thread; `done` gets the copy in this (the interface)
    // thread. Nothing comes for an empty slot.
    void readCameraDefaults(int camera, const SystemParam &edited, std::function<void(const SystemParam &read)> done);

    // The cycle's state as the interface thread shows it: the engine's own,
    // or (the engine in its own thread) the copy it last sent.
    const CycleState &shownState() const { return shownCycle; }
    // The state, counters and running delays as the calling thread may read
    // them: the engine's in the engine's thread, else what is shown.
    const CycleState &cycleHere() const;
    const ProductionCounters &countersHere() const;
    quint32 runningDelaysHere() const;
    // Runs `work` in the machine's own (the interface) thread: at once from
    // there, else queued in order with what the cycle shows. Not Qt's queued
    // functor: what it captured would cross the threads through Qt's event
    // queue, unseen by the thread sanitizer.
    void onOwnerThread(std::function<void()> work);

    CycleEngine &cycle() { return *engine; }
    const CycleEngine &cycle() const { return *engine; }
    CameraStations &cameraStations() const { return *stations; }
    ControlPort &ioLink() const { return *link; }
    // Null before start().
    ModbusServer *modbusServer() const { return modbus; }
    const SaveFialImageThread &alarmImageWriter() const { return *imageWriter; }
    // The cameras opened, in slot order.
    const QList<CameraInterface *> &openedCameras() const { return cameraList; }
    // The NG (0) and OK (1) picture folder of a camera at a position.
    QDir alarmDirs[kCameraSlots][kDetectPositions][kOutcomes];

    // A line of the operation log, with who is logged in (also published).
    void record(const QString &line);
    // The operation log rolls over to a new file when the day changed.
    void checkRecordDate();
    // One result row into the screen's hourly counters, in the hour and day
    // of its time stamp, when the production statistics were on at start
    // (the row's writer counts it in the file).
    void countResult(const QDateTime &stamp, bool ok, int camera, int position);
    // The production statistics were on at start. Any thread.
    bool countsResults() const { return countingResults; }
    // Closes the operation log (before the databases are swapped or the
    // program restarts).
    void closeRecords();
    // The run state and the production counters handed to the publishing
    // link (every 500 ms from start() on).
    void publishState();
    QTimer *publishStateTimer() const { return publishTimer; }
    // What a Modbus master wrote: counters cleared here, a group switch
    // asked of the owner.
    void modbusWritten(const ModbusWrittenRegisters &written);

signals:
    // A Modbus master asked for parameter group `group` (not the active one).
    void paramGroupRequested(int group);

private:
    // Tests hold the screen's copy behind the engine (tests/support).
    friend class MonitorMachineTestAccess;

    void createImageFolders();
    void createImageWriter();

    const SystemParam *const recordParams;
    const bool cycleInThread;
    // Taken at start, as the statistics screen is offered: later changes
    // take effect at the next start.
    const bool countingResults;
    // Before the engine, which is made with its positions.
    RunLayout layout;
    MachineScreen &screen;
    CycleState mirroredCycle;
    // Joined after the engine and the link were taken back from it.
    CycleThread cycleThread;
    OperationLog recordLog;
    // Carries what the cameras' link threads answer into this thread; goes
    // after the stations, whose link threads post into it.
    ThreadCalls ownerCalls;
    // Made first: the members below refer into the engine.
    std::unique_ptr<MachineCycleGlue> glue;
    std::unique_ptr<CameraStations> stations;
    std::unique_ptr<QueuedCycleScreen> queuedScreen;
    std::unique_ptr<CycleEngine> engine;
    const CycleState &shownCycle;
    std::unique_ptr<ControlPort> link;
    ModbusServer *modbus = nullptr;  // child of this object
    QTimer *publishTimer = nullptr;  // child of this object
    // Retries the operation-log rows that wait for the disk; child of this object.
    QTimer *recordRetry = nullptr;
    std::unique_ptr<SaveFialImageThread> imageWriter;
    std::unique_ptr<ResStatisticsStore> resultStore;
    QList<CameraInterface *> cameraList;
};
