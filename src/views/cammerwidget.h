#pragma once

#include "detecthost.h"
#include "detectionview.h"
#include "templatefiles.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QWidget>

#include <array>
#include <memory>

class CameraInterface;
class DetectEngine;
class QTimer;

// The last three NG frames of each detection position, for the teaching
// panel to browse. A position's frames are allocated when its first NG is
// stored: most positions of most cameras never need them.
struct RecentNgRing {
    static constexpr int kEntries = 3;
    std::array<std::array<cv::Mat, kEntries>, kDetectPositions> frames;
    int counter[kDetectPositions] = {};
    int shown = 0;
};

// The view of one camera. It owns what belongs to the camera at run time:
// the frame buffers the driver fills and the detection engine reads (the
// DetectionView base), the committed detection record and its edit copy,
// the engine, the template samples and ignore masks, the last detection's
// results, the recent-NG ring; it paints the live, template, recent-NG or
// record picture with the result overlay, prepares the annotated result
// images for the alarm-image writer and is the only path to its camera.
//
// Everything runs in the interface thread; the driver's own thread fills
// the driver's buffer, and the view polls it (GrabFrame).
class CammerWidget : public QWidget, public DetectionView, public DetectHost
{
    Q_OBJECT
public:
    static constexpr int kSerialChars = 63;

    // camera may be null (an empty slot): the view then shows nothing and
    // makes no camera call.
    CammerWidget(QWidget *parent, int cameraIndex, CameraInterface *camera);
    ~CammerWidget() override;

    // --- frames and grab control ---
    // Takes the camera's newest frame into rawFrame; shows it unless an
    // external trigger is set or the teaching panel shows something else.
    // true when a new frame came.
    bool GrabFrame();
    void CloseCamera();
    void StopGrab();
    void RestartGrab(int = 0);
    // Frames taken by GrabFrame since construction.
    int newFrames() const { return framesGrabbed; }
    // Time since GrabFrame last took a new frame (since construction when
    // none came yet).
    qint64 msSinceNewFrame() const { return sinceNewFrame.elapsed(); }
    // The picture shown (over displayFrame; valid while it is unchanged).
    QImage frameImage() const;

    // --- camera settings (each skipped while the camera is not open) ---
    // fromEditCopy: the value of the settings being edited, else the active one.
    void SetExposure(bool fromEditCopy);
    void SetGain(bool fromEditCopy);
    void SetSharpness(bool fromEditCopy);
    void SetContrast(bool fromEditCopy);
    void SetGamma(bool fromEditCopy);
    void SetMirror(bool fromEditCopy);
    void SetAutoWDR(bool fromEditCopy);
    void SetTrigger(bool external);
    void WhiteBalanceOnce();
    // The device's stored exposure, gain, sharpness, contrast and gamma into
    // the edit copy of the settings.
    void ReadCameraDefaults();
    // Every setting from the active record, in the order the drivers need:
    // trigger first, grab restart with the frame rate, mirror last.
    void ApplyCameraSettings();
    // Thermal cameras: the temperature of a ROI (empty when none came).
    QJsonObject QueryTemperature(int detect, int roi);
    // Thermal cameras: the measurement regions of the committed record.
    void PushMeasureConfig();

    // --- template samples and ignore masks ---
    void LoadIgnoreMasks();
    void SaveIgnoreMask(int detect);
    // The mask of a position for the teaching to mark, made (all clear) when
    // the position has none yet.
    cv::Mat &IgnoreMaskForEdit(int detect);
    FrameFormat frameFormat() const;

    // The cycle control stores the detection frame of an NG at position d.
    void StoreRecentNg(int detect);
    // What the view shows of a detection: the frame as taken, or (simulated
    // cameras) the frame as inspected.
    void ShowDetectionFrame(bool inspectedFrame);

    // --- result overlay ---
    void PaintOverlay(QPainter &painter);

    // --- DetectHost ---
    std::optional<QJsonObject> queryTemperature(int detect, int roi) override;
    void insertRecord(const QString &text) override;
    void appendRegisterValue(int value) override;
    void updateEntry(const QString &key, const DetectEntry &entry) override;
    void setRoundRecord(const DetectRound &round) override;
    void updateRealtimeSeries() override;
    void insertRoundRecord() override;
    void repaintView() override;

    // --- members other parts read and write ---
    CammerSingleton *params = nullptr;  // committed record (detection, overlay)
    DetectEngine *engine = nullptr;
    char serial[kSerialChars + 1] = {};
    QString cameraIid;
    bool cameraOpen = false;
    int pixelCount = 0;
    int frameBytes = 0;
    float viewScaleX = 1.0f;
    float viewScaleY = 1.0f;
    float areaScaleX = 1.0f;
    float areaScaleY = 1.0f;
    cv::Mat displayFrame;  // the frame shown
    cv::Mat rgbFrame;      // 32-bit form of what is painted; scratch shared by every view of the size
    QImage rgbImage;       // RGB32 over rgbFrame
    QTimer *alarmTimer = nullptr;
    QTimer *fpsTimer = nullptr;
    bool paramHalf = false;
    // Per position: the camera counts as passed (the operator skipped it or
    // added its frame as a template); cleared whenever the position runs anew.
    bool positionMark[kDetectPositions] = {};
    // Per position: the next detection in learning takes a template sample.
    bool sampleDue[kDetectPositions] = {};
    int panelMoveMode = 0;  // 2: every ROI of the position moves together
    int selectedRoi = -1;
    int previousRoi = -1;
    int alarmBlink = 0;
    int framesPerSecond = 0;
    bool connected = true;
    RecentNgRing recentNg;
    bool simulated = false;
    bool grabbing = false;
    int lossCount = 1;
    CameraInterface *camera = nullptr;

signals:
    // Pressed while the grid of all cameras is shown.
    void click(int cameraIndex);

public slots:
    void SaveReTrainImage(int detect);
    void SaveFailImage(int detect, int ok);
    void UpdateFailImage(int detect, int ok);
    void CopyPara();
    void TimerShowAlarm();
    void TimerFPS();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void allocateBuffers();
    void showRawFrame();
    // Whether any pixel mark of the overlay applies to the picture now.
    bool pixelMarksDue(const CammerSingleton &record, int detect, int source, int screenMode) const;
    void loadTemplates();
    // displayFrame (or source) into rgbFrame as opaque RGB32.
    void toRgbFrame(const cv::Mat &source);
    void paintStretched(QPainter &painter, const QImage &image, bool panAndZoom);
    void markPixels(const CammerSingleton &record, int detect, int source, int screenMode);
    void drawRoiOutlines(QPainter &painter, const CammerSingleton &record, int detect, int source, int screenMode);
    void drawTemplateLegend(QPainter &painter);
    void drawDefectSizes(QPainter &painter, const CammerSingleton &record, int detect, int roi);
    // ROIs of a position that have a shape to draw (the count bounded by
    // the shapes loaded).
    static int drawableRois(const CammerSingleton &record, int detect);
    // The record and position the overlay shows.
    const CammerSingleton &shownRecord(int source, int *detect) const;
    bool cameraUsable() const { return camera && cameraOpen; }
    void copyPosition(int from, int to);

    std::unique_ptr<CammerSingleton> committedRecord;
    std::unique_ptr<CammerSingleton> editRecord;
    std::unique_ptr<DetectEngine> detectEngine;
    int framesGrabbed = 0;
    QElapsedTimer sinceNewFrame;
    // displayFrame holds rawFrame as last taken (no other picture since).
    bool displayShowsRaw = false;
};
