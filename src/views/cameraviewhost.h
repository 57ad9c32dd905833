#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QtGlobal>

class QWidget;

// What the camera views show; the teaching panel chooses it.
enum ImageSourceValue {
    SourceNone = -1,  // not teaching: live frames with the result overlay
    SourceTemplate = 0,
    SourceLive = 1,
    SourceRecentNg = 2,
    SourceOkRecords = 3,
    SourceNgRecords = 4,
};

// The camera's own frames are on the screen (no teaching picture).
inline bool liveFramesSource(int source)
{
    return source == SourceNone || source == SourceLive;
}

// The screen and cycle state of the main window that the camera views, their
// panels and title bars read, as one value. The ints hold the main window's
// RunState, ScreenMode and StepPhase values.
struct CameraViewState {
    enum ScreenMode { Normal = 0, ShowResult = 1, NgHold = 2, EditPage = 3 };
    enum RunState { Detecting = 1, Learning = 2, Stopped = 3 };
    enum StepPhase { Delaying = 1, Detected = 2, Shown = 3 };

    int cameraCount = 0;  // cameras in use
    int shownCamera = 0;  // cameraCount: the grid of all cameras
    int screenMode = Normal;
    int runState = Detecting;
    int stepPhase = Shown;
    int currentDetect = 0;
    int teachDetect = 0;
    // In an NG hold: the cameras whose NG holds the press, a bit each.
    quint32 heldCameras = 0;
    // Seconds left of the first detection delay that is counting down; 0
    // when none is.
    double runningDelay = 0;
    // Pan (view pixels) and zoom of the camera shown alone.
    double zoom = 1.0;
    double panX = 0;
    double panY = 0;
    // The running detection was started by the safety door.
    bool doorDetectRunning = false;
    // Teaching: the kind of the next shape (DrawMode), the next press copies
    // the selected ROI, polygons are drawn free-hand.
    int drawMode = 0;
    bool copyAreaArmed = false;
    bool freeHand = false;
    // ImageSourceValue: what the teaching panel has the views show.
    int imageSource = SourceNone;

    bool gridShown() const { return shownCamera == cameraCount; }
};

// What the camera views ask of the main window. The main window registers
// one for as long as it lives; without one the views run on a default state
// (grid shown, normal screen) and their requests go nowhere, so they work in
// tests and tools without a main window.
class CameraViewHost
{
public:
    virtual ~CameraViewHost() = default;

    virtual CameraViewState viewState() const = 0;
    // An operation-log line.
    virtual void insertRecord(const QString &text) = 0;
    // How the NG of a camera and position was released (FailImageState).
    virtual int failImageState(int camera, int detect) const = 0;
    virtual void setFailImageState(int camera, int detect, int state) = 0;
    // Production counters of one camera, shown in its title bar.
    virtual int cameraTotal(int camera) const = 0;
    virtual int cameraNg(int camera) const = 0;
    // A press on the camera shown alone: the start of a pan.
    virtual void setLastMousePoint(QPoint point) = 0;
    // The image browser of the teaching page (null while there is none).
    virtual QWidget *imageBrowser() = 0;
    // The OK or NG record picture the teaching panel shows (null image: none
    // loaded).
    virtual QImage recordImage() const = 0;

    // Teaching requests of the views' mouse editing; without a main window
    // they go nowhere.
    virtual void setDrawMode(int) {}
    virtual void setCopyAreaArmed(bool) {}
    virtual void setFreeHand(bool) {}
    // The frame point under the finger, the zoom's fixed point.
    virtual void setProbePoint(QPoint) {}
    // A drag outside an edit pans a zoomed picture.
    virtual void panImage(QPoint) {}
    // A value changed on the parameter panel: the draw hint shows a while.
    virtual void restartDrawHint() {}
};

// The kind of shape the next press on a view draws.
enum DrawModeValue { DrawNone = 0, DrawRect = 1, DrawPolygon = 2, DrawCircle = 4 };

CameraViewHost *cameraViewHost();
// Null unregisters.
void setCameraViewHost(CameraViewHost *host);

// The state the views read now: the registered host's, or the default.
CameraViewState currentViewState();
