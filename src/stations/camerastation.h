#pragma once

#include "base/poolresult.h"
#include "detection/roi/cammersingleton.h"
#include "detection/roi/detectionview.h"
#include "detection/engine/detectoutcome.h"
#include "detection/image/packedframe.h"
#include "stations/resultimagestage.h"
#include "detection/tools/temperatureprobe.h"
#include "params/runlayout.h"
#include "stations/templatefiles.h"

#include <QImage>
#include <QJsonObject>
#include <QSize>
#include <QString>
#include <QVector>

#include <opencv2/core.hpp>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

class CameraInterface;
class DetectEngine;
class StationLink;
struct SystemParam;

// The last three NG frames of each detection position, for the teaching
// panel to browse, packed. A position's frames are allocated when its first
// NG is stored: most positions of most cameras never need them. Guarded by
// the station's data lock.
struct RecentNgRing {
    static constexpr int kEntries = 3;
    std::array<std::array<PackedFrame, kEntries>, kDetectPositions> frames;
    int counter[kDetectPositions] = {};
    int shown = 0;

    RecentNgRing() = default;
    // Compressions still under way finish first: none is left behind on
    // the compressing thread.
    ~RecentNgRing();
    RecentNgRing(const RecentNgRing &) = delete;
    RecentNgRing &operator=(const RecentNgRing &) = delete;

    // `frame` (an NG's detection frame at `detect`) as the position's next
    // entry: kept as its colour bytes at once, as this runs in the verdict,
    // and compressed meanwhile on the one thread that compresses them all.
    void store(int detect, const cv::Mat &frame);
    // Compressed entries replace their colour bytes (the same picture),
    // unless a later frame took the entry meanwhile: those done now, or with
    // `wait` every one under way.
    void adoptCompressed(bool wait = false);

private:
    struct Compression {
        int detect = 0;
        int stored = 0;  // the position's counter before the store
        PoolResult<PackedFrame> packed;
    };
    std::vector<Compression> compressing;
    // The thread that compresses, shared by every ring that stored a frame
    // and ended with the last of them (the stations end with the machine,
    // so the program's ordered stop sees it end there, not at exit).
    std::shared_ptr<WorkerPool> compression;
};

// A picture a station published: never written again while anybody holds
// it, on any thread. Hold the pointer, not a cv::Mat copied out of it: the
// station takes the buffer back for a later picture once the last holder
// has let go of the pointer.
using StationPicture = std::shared_ptr<const cv::Mat>;

// The pixels of a picture, empty for none.
const cv::Mat &pixelsOf(const StationPicture &picture);

// What a station publishes for its view to paint: a copy taken under a
// short lock, never the station's own buffers.
struct StationSnapshot {
    // The picture of the camera: the last frame taken or the frame a check
    // ran on. Colour frames are opaque.
    StationPicture frame;
    bool frameIsRaw = false;  // the frame as taken, no other picture since
    quint64 frameSerial = 0;  // counts the pictures published

    bool resultOk = true;
    bool visualOk = true;
    bool temperatureOk = true;
    int verdictDetect = -1;  // position of the results; -1 before the first
    // Per position, how many times a check gave its results (inspected,
    // judged uninspected or passed): a result older than a change of the
    // position's ROIs belongs to ROIs no longer there.
    std::array<quint64, kDetectPositions> checks{};
    bool roiOk[kDetectPositions][kMaxRois] = {};
    int roiValue[kDetectPositions][kMaxRois] = {};
    NgBoxCell spot[kDetectPositions][kMaxRois] = {};  // cell 0 of each ROI's NG boxes
    StationPicture defectMap;
    // Where location found the target, per position, in the latest check.
    std::array<LocateResult, kDetectPositions> located{};
    bool previewActive = false;
    std::array<StationPicture, kDetectPositions> ignoreMask;
    int recentNgCount[kDetectPositions] = {};
};

// What a station tells the side that shows it (the camera view). Without
// an observer, log lines go to the program log. Every call comes on the
// thread that made the change (the interface thread, the cycle's, a check's
// or the station's link thread): the observer carries what belongs to its
// own thread there, queued, in the order of the calls, and never blocks the
// caller on it. A call holds the station's observer lock shared: what the
// observer does in it may read the station (a snapshot) but never makes the
// station call it again nor sets the observer, which would take that lock a
// second time on the same thread.
class StationObserver
{
public:
    virtual ~StationObserver() = default;
    // A line of the operation log (link lost or back, frame size).
    virtual void stationRecord(const QString &line) = 0;
    // A new snapshot is out.
    virtual void stationChanged() = 0;
};

// One camera at run time, without widgets: its link and settings, its frame
// buffers, detection record and engine, template samples and ignore masks,
// the latest results and the recent-NG ring, and the operations on them:
// taking a frame, watching the link, checking a position, judging a camera
// that cannot be inspected, taking template samples. Its view draws it and
// edits its ROIs.
//
// Threads. The cycle's thread takes frames and asks for verdicts, a pool
// thread runs each check, the station's link thread (StationLink, "link
// 1"...) makes every control call into the driver, and the interface thread
// paints and teaches:
//  - The data lock guards the detection data: the DetectionView base
//    (frames, masks, templates, results), the committed record, the
//    engine's models, sampleDue, verdictDetect and the recent-NG ring.
//    Every operation here takes it; code outside that works on those
//    fields (the teaching panel's template samples, a record
//    save, training) holds lockData() meanwhile. It is recursive: a check
//    that calls back into its station does not lock itself out.
//  - Only the interface thread changes the committed record (under the
//    data lock), so it may read it without the lock. The edit copy and its
//    ROI masks belong to the teaching, on the interface thread alone (no
//    check reads them).
//  - The link thread owns the driver's control calls: the link watch and
//    its reconnection, settings, grab start and stop. Whoever asks for one
//    takes the values it passes in its own thread and posts it; nothing
//    waits for it, so a camera that does not answer (a reconnection holds
//    its thread for seconds) delays neither the screen, nor the cycle, nor
//    another camera.
//  - The camera lock serialises the calls into the driver (the link
//    thread's, a grab's frame copy, a thermal measurement, a simulated
//    trigger). Lock order: data, then camera, then snapshot. A grab only
//    tries it: a reconnection or a setting costs a look at the frame, never
//    a check's wait.
//  - Painting takes neither: it reads snapshot(), which the station
//    replaces under a short lock of its own after a frame or a result.
//  - The link state (cameraOpen, connected, grabbing, framesPerSecond) and
//    the frame counters are atomic: any thread reads them as they are. The
//    driver's frame size and kind are read without a lock.
//  - The observer is called on the thread that made the change, maybe with
//    a lock of the station held: it carries the work to its own thread and
//    never waits there (see StationObserver).
class CameraStation : public DetectionView, public TemperatureProbe
{
public:
    static constexpr int kSerialChars = 63;
    using DataLock = std::unique_lock<std::recursive_mutex>;

    // camera may be null (an empty slot): the station then holds no frames
    // and makes no camera call. Reads the camera's facts, pushes every
    // setting, loads the templates, masks and record, trains the engine and
    // starts grabbing. `settings` is the active parameter record; it
    // outlives the station. `layout`: the run's positions per camera and
    // template slots per position.
    CameraStation(int cameraIndex, CameraInterface *camera, const SystemParam &settings, const RunLayout &layout);
    ~CameraStation() override;
    CameraStation(const CameraStation &) = delete;
    CameraStation &operator=(const CameraStation &) = delete;

    // The active parameter record the station works with.
    const SystemParam &systemSettings() const { return systemRecord; }
    // Detection positions per camera and template sample slots per
    // position, fixed for the run.
    int positions() const { return positionCount; }
    int templateSampleSlots() const { return templateSlots; }
    // Null: none. The observer must outlive the station or unset itself;
    // unsetting waits for a call to it still under way in another thread
    // (the link thread's, a check's).
    void setObserver(StationObserver *observer);
    DataLock lockData() const;

    // --- frames ---
    // Takes the camera's newest frame into rawFrame and publishes it unless
    // an external trigger is set or a teaching picture is shown. true when
    // a new frame came.
    bool GrabFrame();
    // Whether the screen shows the camera's frames (true) or a teaching
    // picture the frames must not replace; told by the side that chooses
    // what is shown, read by GrabFrame on any thread.
    void showLiveFrames(bool shown) { liveShown = shown; }
    bool liveFramesShown() const { return liveShown; }
    // Publishes what a check ran on: the frame as taken, or (simulated
    // cameras) the frame as inspected.
    void ShowDetectionFrame(bool inspectedFrame);
    // Frames taken since construction.
    int newFrames() const { return framesGrabbed.load(); }
    // Time since the camera last delivered a frame, taken or not (since
    // construction when none came since). Any thread.
    qint64 msSinceNewFrame() const;
    // Takes the camera's frames as they come until rawFrame is one whose
    // exposure began after `sinceUs` (monotonicUs()), for at most
    // freshFrameWaitUs() from the later of now and `sinceUs`. False when
    // none came: the camera then misses frames (framesMissing) until it
    // delivers again. A simulated camera's pictures are files, always
    // current. Called where no other thread takes this camera's frames.
    bool awaitFrameSince(qint64 sinceUs);
    // How long a check waits for a frame begun after its trigger: a few of
    // the camera's frame periods, never less than a small floor.
    qint64 freshFrameWaitUs() const;
    static constexpr int kFreshFramePeriods = 5;
    static constexpr qint64 kFreshFrameFloorUs = 500000;
    // Assumed while the camera's frame period is not known yet.
    static constexpr qint64 kAssumedFramePeriodUs = 100000;
    FrameFormat frameFormat() const;

    // --- the camera: link and settings (each skipped while it is not open) ---
    // Each of these is posted to the link thread and returns at once; the
    // values it passes are taken now, in the calling thread.
    void CloseCamera();
    void StopGrab();
    void RestartGrab(int = 0);
    // fromEditCopy: the value of the settings being edited (the interface
    // thread's), else the active one.
    void SetExposure(bool fromEditCopy);
    void SetGain(bool fromEditCopy);
    void SetSharpness(bool fromEditCopy);
    void SetContrast(bool fromEditCopy);
    void SetGamma(bool fromEditCopy);
    void SetMirror(bool fromEditCopy);
    void SetAutoWDR(bool fromEditCopy);
    void SetTrigger(bool external);
    void WhiteBalanceOnce();
    // The camera's one-shot automatic adjustment.
    void autoAdjust();
    // The device's stored exposure, gain, sharpness, contrast and gamma read
    // into a copy of `edited`, handed to `done` in the link thread (not
    // called without a camera).
    void ReadCameraDefaults(const SystemParam &edited, std::function<void(const SystemParam &read)> done);
    // Every setting from the active record, in the order the drivers need:
    // trigger first, grab restart with the frame rate, mirror last.
    void ApplyCameraSettings();
    // Thermal cameras: the temperature of a ROI (empty when none came). In
    // the calling thread (a check's), under the camera lock.
    QJsonObject QueryTemperature(int detect, int roi);
    // Thermal cameras: the measurement regions of the committed record.
    void PushMeasureConfig();
    // A simulated camera makes its next frame now, in the calling thread.
    void triggerSimulated();
    // The link thread watches the link from now on (the machine starts it
    // once it runs): noticeLostLink every 50 ms, watchLink every second.
    void startLinkWatch();
    // Returns once the link thread has run every command posted before.
    void settleLink();
    // The link thread's watch, once a second: the frame rate, and a lost
    // camera closed (logged) or reconnected (logged, every setting pushed
    // again). Called by the link thread, or by a test standing in for it.
    void watchLink();
    // The link thread's, often: a camera whose library has reported its
    // link lost is closed and shown lost at once, not at the next watch.
    void noticeLostLink();

    // The camera can be inspected now: its link is up, it delivers and its
    // frames fit.
    bool inspectable() const { return connected && !framesMissing && frameFitsView(); }
    // The camera's frames fit the buffers (true without a camera). A camera
    // that came back at another size never has its frames copied.
    bool frameFitsView() const;
    // The size the camera delivers now.
    QSize deliveredSize() const;
    bool cameraUsable() const { return camera && cameraOpen; }

    // --- template samples, ignore masks, the record ---
    // Where a sample or mask file is written: in the calling thread, or by
    // the stations' file writer in the order given, so that the cycle's
    // thread (template learning, the automatic template update) never
    // waits for the disk. Either way it is written outside the data lock.
    enum class FileWrite { Now, Queued };
    // Returns once every queued sample, mask and raw-frame file is written.
    static void waitForQueuedFiles();
    // Runs `write` now, or queues it on the stations' file writer; its
    // outcome when run now.
    static bool writeFile(FileWrite when, std::function<bool()> write);

    void LoadIgnoreMasks();
    // The mask in memory is inspected with from now on; written Now, a file
    // the disk refused leaves a position whose mask could not be read NG.
    void SaveIgnoreMask(int detect, FileWrite write = FileWrite::Now);
    // The mask of a position for a teaching edit in place, made (all clear)
    // when the position has none yet; interface thread, under the data
    // lock, and published by SaveIgnoreMask.
    cv::Mat &IgnoreMaskForEdit(int detect);
    // A teaching save: the position's ignore mask becomes `mask` and its file.
    void commitIgnoreMask(int detect, const cv::Mat &mask);
    // The raw frame becomes template sample 0 of `detect` and its file.
    void SaveReTrainImage(int detect, FileWrite write = FileWrite::Now);
    // The detection frame of an NG at `detect` joins the recent-NG ring.
    void StoreRecentNg(int detect);
    // The ROIs of the product positions copied to their partner positions.
    void CopyPara();
    // The teaching browser starts over at the first template sample of
    // every position, or shows recent NG `entry`.
    void resetShownSamples();
    void setShownRecentNg(int entry);

    // --- checks and results ---
    // Position `detect` checked: the frame aligned, the target located, the
    // frame published, every ROI inspected, the outcome applied to the
    // results and returned for the caller to hand on. None when the engine
    // failed (logged): the caller judges the camera uninspected.
    std::optional<DetectOutcome> inspect(int detect, bool showInspectedFrame);
    // NG at `detect`, every ROI NG; the outcome (with its result row)
    // applied and returned.
    DetectOutcome judgeUninspected(int detect);
    // Passed at `detect` without a row.
    void pass(int detect);
    // OK, every ROI of the first `positions` positions OK with value 0.
    void resetResults(int positions);
    // A stored hold: NG again.
    void markNg();
    // The outputs (0..9) the failed ROIs of position `detect` name.
    QVector<int> failedRoiOutputs(int detect) const;
    // The models learn the position again: all of them, or the location
    // (angle correction and target location), or the ROIs'.
    void retrain(int detect);
    void trainLocation(int detect);
    void trainRois(int detect);
    // Template learning, in the cycle's thread: the sample of `detect` taken
    // (when the position is enabled), or due at every position in `enabled`
    // with every old sample and ignore mask of the first `positions` gone;
    // their files are written and deleted by the files' own thread.
    void takeSample(int detect);
    void startSampling(quint32 enabled, int positions);
    // The teaching preview of one ROI of the edit copy, and its end.
    void previewRoi(int detect, int roi);
    void endPreview();
    // The raw frame into `file` (8-bit grey-table or RGB32 picture); false
    // when there is none or, written Now, the disk refused it (a queued
    // write logs its failure).
    bool saveRawFrame(const QString &file, FileWrite write = FileWrite::Now) const;

    // --- result pictures for the alarm-image writer ---
    // The picture of the latest check at `detect` (its detection frame, the
    // OK or NG mark, every ROI outlined with its label, the NG boxes; with
    // `doorCheck` the door's line in `language`) staged in place of the
    // position's earlier one of that outcome. Any thread.
    void saveResultImage(int detect, bool ok, bool doorCheck, int language);
    // The staged picture gets the alarm-release line `line` (nothing drawn
    // when it is empty). False when none waits.
    bool markResultImage(int detect, bool ok, const QString &line);
    // Moves the staged picture out (a null picture when none waits).
    ResultImageStage::Entry takeResultImage(int detect, bool ok);
    // ROIs of `detect` that have a shape to draw.
    static int drawableRois(const CammerSingleton &record, int detect);

    // --- what the view paints ---
    StationSnapshot snapshot() const;
    // The verdict as published (cheaper than a whole snapshot).
    bool shownOk() const;
    // The results, the defect map and the ignore masks into the snapshot,
    // and the observer told. Every operation above that changes them does
    // it; code that writes the fields itself calls it after.
    void publishResults();

    // --- TemperatureProbe: the engine asks the thermal camera ---
    std::optional<QJsonObject> queryTemperature(int detect, int roi) override;
    // A line of the operation log: to the observer, else the program log.
    void insertRecord(const QString &text);

    // --- facts and state ---
    CammerSingleton *params = nullptr;  // the committed record
    DetectEngine *engine = nullptr;
    CameraInterface *camera = nullptr;
    char serial[kSerialChars + 1] = {};
    QString cameraIid;
    bool simulated = false;
    int pixelCount = 0;
    int frameBytes = 0;
    std::atomic<bool> cameraOpen{false};
    std::atomic<bool> connected{true};
    std::atomic<bool> grabbing{false};
    // A check found no frame begun after its trigger in time; the camera
    // counts as lost until its next frame comes.
    std::atomic<bool> framesMissing{false};
    std::atomic<int> framesPerSecond{0};
    int lossCount = 1;  // the number of the next loss, for its log line
    // Per position: the camera counts as passed (the operator skipped it or
    // added its frame as a template); cleared whenever the position runs anew.
    // Not under the data lock: a cycle start clears them, and must not wait
    // for a frame being copied meanwhile.
    std::array<std::atomic<bool>, kDetectPositions> positionMark{};
    // Per position: the next detection in learning takes a template sample.
    bool sampleDue[kDetectPositions] = {};
    RecentNgRing recentNg;
    // Position of the latest results; -1 before the first detection.
    int verdictDetect = -1;
    // Checks that gave results, per position (the snapshot's `checks`).
    std::array<quint64, kDetectPositions> checks{};
    // Result pictures painted for the verdict, until it hands them to the
    // alarm-image writer.
    ResultImageStage resultImages;

private:
    using CameraLock = std::lock_guard<std::recursive_mutex>;
    // The words of the active record the camera is set to.
    struct CameraWords {
        int exposure = 0;
        int gain = 0;
        int contrast = 0;
        int sharpness = 0;
        int gamma = 0;
        bool autoWdr = false;
        bool autoExposure = false;
        int frameRate = 0;
        bool mirrorH = false;
        bool mirrorV = false;
    };

    void allocateBuffers();
    // The link thread, made last in the constructor.
    void startLink();
    // `command` runs in the link thread (nothing without a camera).
    void onLink(std::function<void()> command);
    void setOnLink(void (CameraInterface::*setter)(int), int value);
    // The active record's words for this camera, under the data lock.
    CameraWords cameraWords() const;
    // Camera lock held: every setting pushed to the driver.
    void applyCameraWords(const CameraWords &words);
    void pushMeasureConfigNow();
    void loadTemplates();
    // Camera lock held: the lost camera closed, its loss recorded.
    void closeLostCamera();
    // Logs and records a change of whether the camera's frames fit; returns
    // `fits`.
    bool noteFrameFit(bool fits);
    void publishFrame(const cv::Mat &source, bool raw);
    // The verdict and ROI results into the snapshot, with copies of the
    // pictures named (Pictures), and the observer told.
    enum Pictures { ResultsAlone = 0, WithDefectMap = 1, WithIgnoreMasks = 2 };
    void publish(int pictures);
    void copyPosition(int from, int to);
    // The detection frame as an opaque RGB32 picture of its own.
    QImage detectionPicture() const;
    void notifyChanged();
    // The edit copy of the settings when asked for and there is one, else
    // the active record.
    const SystemParam &settingsFor(bool fromEditCopy) const;

    const SystemParam &systemRecord;
    // Taken when the station is made, before the cycle asks anything of it
    // (both change only with a restart): detection positions per camera and
    // template sample slots per position.
    const int positionCount;
    const int templateSlots;
    mutable std::recursive_mutex dataMutex;
    mutable std::recursive_mutex cameraMutex;
    // One watch at a time (the link thread's, or a test's standing in for
    // it): a loss is closed and a reconnection made once. Before the camera
    // lock.
    std::mutex watchMutex;
    mutable std::mutex shownMutex;
    StationSnapshot shown;
    // Buffers of frames no holder needs any more, for the next ones.
    struct PicturePool;
    std::shared_ptr<PicturePool> picturePool;
    // Held shared while the observer is called, alone while it is set.
    mutable std::shared_mutex observerMutex;
    StationObserver *observer = nullptr;
    std::atomic<bool> liveShown{true};

    std::unique_ptr<CammerSingleton> committedRecord;
    std::unique_ptr<CammerSingleton> editRecord;
    std::unique_ptr<DetectEngine> detectEngine;
    std::atomic<int> framesGrabbed{0};
    // When rawFrame's exposure began, at the latest, in monotonicUs(); 0
    // before the first frame. Under the data lock.
    qint64 rawFrameCapturedUs = 0;
    // On FrameBuffer::clockMs()'s clock.
    const qint64 madeAtMs;
    // rawFrame was published last (no other picture since).
    bool rawShown = false;
    // The camera's frames stopped fitting (logged once per change).
    bool frameMisfitNoted = false;
    // Last: it ends first, before anything its calls use.
    std::unique_ptr<StationLink> link;
};
