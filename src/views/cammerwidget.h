#pragma once

#include "detectionview.h"
#include "resultimagestage.h"
#include "shownverdict.h"
#include "temperatureprobe.h"
#include "templatefiles.h"

#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QJsonObject>
#include <QVector>
#include <QWidget>

#include <array>
#include <memory>

class CameraInterface;
class ColorButton;
class ComboBox;
class DetectEngine;
class QFontMetrics;
class QLabel;
class QTimer;
class Slider;

// One ROI label of the overlay: its text and where it is drawn (widget
// coordinates before pan and zoom).
struct OverlayLabel {
    int roi = -1;
    QString text;
    QRect rect;
    bool ng = false;
};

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
class CammerWidget : public QWidget, public DetectionView, public TemperatureProbe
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
    // The ROI labels the overlay draws now, where they go.
    QVector<OverlayLabel> overlayLabels() const;
    static QFont overlayLabelFont();

    // --- what the panel shows of the camera (cammerwidgetfault.cpp) ---
    // The camera can be inspected now: its link is up and it delivers frames
    // of the size and kind the view's buffers hold.
    bool inspectable() const { return connected && frameFitsView(); }
    // The camera's frames fit the view's buffers (true without a camera). A
    // camera that came back at another size never has its frames copied.
    bool frameFitsView() const;
    // Why the camera cannot be inspected now, as the screen says it; empty
    // when it can.
    QString faultText() const;
    // The latest verdict as the badge, the labels, the table and the title
    // show it.
    ShownVerdict shownVerdict() const;
    // Position of the latest results (resultOk, roiOk, roiValue); -1 before
    // the first detection.
    int verdictDetect = -1;

    // --- ROI teaching: drawing and editing on the template source ---
    // Edit states of the mouse.
    enum EditState { EditIdle = 0, EditDrawing = 1, EditMoving = 2, EditResizing = 3, EditPressed = 5 };
    // Points an outline keeps; a temperature polygon keeps fewer, as the
    // thermal cameras measure at most that many corners.
    static constexpr int kMaxOutlinePoints = 8095;
    static constexpr int kMaxTemperaturePolygonPoints = 10;
    // Smallest drawn rectangle or circle on screen (in frame pixels at most
    // this many), and smallest free-hand outline.
    static constexpr int kMinShapeSidePx = 11;
    static constexpr int kMinFreeHandPoints = 6;
    // The panel sits this far above the anchor of the ROI it edits.
    static constexpr int kPanelAnchorLiftPx = 26;

    // The frame point under a widget point (pan and zoom of the camera shown
    // alone taken out).
    QPoint framePoint(QPoint widgetPoint) const;
    void ProbePixel(int x, int y);
    // The rectangle or circle just drawn, or the captured outline, as a new
    // ROI of the teaching position.
    void SaveNewROI();
    void SavePolygon();
    // Duplicates the selected (else the previously selected, else the last)
    // ROI centred on p, after the operator confirms.
    void SlotCopyArea(QPoint p);
    void DeleteSelectedRoi(int roi);
    void DeselectRoi();
    bool FindSelectedRoi();
    bool PickRoiAt(QPoint p);
    // The edit masks back to the committed ones (teaching start, after a
    // save), and the committed ones taken from the edit (a save); a save
    // also writes the ignore masks that a ROI deletion changed.
    void ResetRoiMasks();
    void CommitRoiMasks();
    // The ignore mask of a position as the teaching shows it: the edited one
    // when a deletion changed it, else the committed one.
    const cv::Mat &ShownIgnoreMask(int detect) const;
    // Every ROI of the teaching position's edit record is removed; the
    // ignore mask under them is cleared with the next save.
    void DeleteAllRois();
    // Teaching position of the edit record, its ROIs and their shapes.
    int teachPosition() const;
    int editRoiCount() const;
    ROIInterface *editShape(int roi) const;

    // --- ROI teaching: the parameter panel ---
    void LayoutRoiPanel();
    int DefaultToolType() const;
    bool thermalCapable() const { return thermal || simulated; }
    // Which half of a packed parameter the sliders show; the shape part the
    // step buttons act on; where the panel goes.
    int sizePart = 0;
    QPoint panelPos;
    // Edit state, public for the teaching panel and the tests.
    int editState = EditIdle;
    int activeHandle = -1;
    bool shapeEdit = false;
    bool polygonEdit = false;
    bool pressed = false;
    QPoint pressPoint;
    QPoint lastPoint;
    QPoint panelAnchor;
    QVector<QPoint> polygonPoints;

    // --- TemperatureProbe ---
    std::optional<QJsonObject> queryTemperature(int detect, int roi) override;
    // A line of the operation log (printed without a main window).
    void insertRecord(const QString &text);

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
    // Result pictures painted for the verdict, until it hands them to the
    // alarm-image writer.
    ResultImageStage resultImages;
    bool simulated = false;
    bool grabbing = false;
    int lossCount = 1;
    CameraInterface *camera = nullptr;

signals:
    // Pressed while the grid of all cameras is shown.
    void click(int cameraIndex);

public slots:
    // The parameter panel.
    void SlotMinWH(int value);
    void SlotSensitivity(int value);
    void SlotArea(int value);
    void SlotOutN(int index);
    void SlotChangeFunc();
    void SlotChangeParaShow();
    void SlotChangeObject();
    void SlotAdd10() { SlotSize(0); }
    void SlotAdd1() { SlotSize(1); }
    void SlotSub1() { SlotSize(2); }
    void SlotSub10() { SlotSize(3); }
    void SlotSize(int code);
    void SlotNextROI();
    void SlotMove(int dx, int dy);
    void SlotMoveT() { SlotMove(0, -1); }
    void SlotMoveB() { SlotMove(0, 1); }
    void SlotMoveL() { SlotMove(-1, 0); }
    void SlotMoveR() { SlotMove(1, 0); }
    void SlotMoveAll();

    void SaveReTrainImage(int detect);
    void SaveFailImage(int detect, int ok);
    void UpdateFailImage(int detect, int ok);
    void CopyPara();
    void TimerShowAlarm();
    void TimerFPS();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void allocateBuffers();
    void showRawFrame();
    // Logs and records a change of whether the camera's frames fit the
    // view; returns `fits`.
    bool noteFrameFit(bool fits);
    // The fault over the picture: a red frame and the reason.
    void drawCameraFault(QPainter &painter);
    // Whether any pixel mark of the overlay applies to the picture now.
    bool pixelMarksDue(const CammerSingleton &record, int detect, int source, int screenMode) const;
    void loadTemplates();
    // displayFrame (or source) into rgbFrame as opaque RGB32.
    void toRgbFrame(const cv::Mat &source);
    void paintStretched(QPainter &painter, const QImage &image, bool panAndZoom);
    void markPixels(const CammerSingleton &record, int detect, int source, int screenMode);
    void drawRoiOutlines(QPainter &painter, const CammerSingleton &record, int detect, int source, int screenMode);
    QVector<OverlayLabel> overlayLabels(const CammerSingleton &record, int detect, int source, int screenMode,
                                        const QFontMetrics &metrics) const;
    // Whether the overlay draws ROI `roi`, and draws it as NG.
    bool roiDrawn(const CammerSingleton &record, int detect, int roi, int source) const;
    bool roiShownNg(int detect, int roi, int tool) const;
    void drawTemplateLegend(QPainter &painter);
    void drawShapeInProgress(QPainter &painter);
    void drawDefectSizes(QPainter &painter, const CammerSingleton &record, int detect, int roi);
    // ROIs of a position that have a shape to draw (the count bounded by
    // the shapes loaded).
    static int drawableRois(const CammerSingleton &record, int detect);
    // The record and position the overlay shows.
    const CammerSingleton &shownRecord(int source, int *detect) const;
    bool cameraUsable() const { return camera && cameraOpen; }
    void copyPosition(int from, int to);

    // ROI editing (the mouse in cammerwidgetedit.cpp, the ROI list in
    // cammerwidgetrois.cpp).
    void pressOnTemplate(QPoint p);
    void moveOnTemplate(QPoint p, QPoint widgetPoint);
    void releaseOnTemplate();
    void hoverCursor(QPoint p, QPoint widgetPoint);
    bool refuseFullPosition();
    // A new ROI's tool, or -1 (with the refusal shown) when the tool is the
    // temperature tool and the thermal cameras cannot measure ROI k.
    int toolForNewRoi(int k);
    // Tool values of new ROI k: its predecessor's, or the tool's defaults.
    void setNewRoiValues(int d, int k, int tool);
    void appendEditRoi(int d, ROIInterface *shape, int tool);
    void storeEditMask(int d, int k);
    void placePanelAt(ROIInterface *shape);
    RoiShapeList &editShapeList(int d);

    // The parameter panel (cammerwidgetpanel.cpp).
    void createRoiPanel();
    void setPanelSliders(int tool);
    void previewSelected();
    // A lower or upper limit of the selected ROI from its slider (a temperature
    // limit into the 16-bit half being edited).
    void storeLimit(int &word, int value);
    bool selectionValid() const { return selectedRoi >= 0 && selectedRoi < editRoiCount(); }

    Slider *pSliderParam = nullptr;
    Slider *pSliderLower = nullptr;
    Slider *pSliderUpper = nullptr;
    QLabel *pLabelFunc = nullptr;
    QLabel *pLabelNote = nullptr;  // why the tool button refused a tool
    ColorButton *pBtnFunc = nullptr;
    ColorButton *pBtnHalf = nullptr;
    ComboBox *pComboOut = nullptr;
    ColorButton *pBtnPart = nullptr;
    ColorButton *pBtnStep[4] = {};
    ColorButton *pBtnNextRoi = nullptr;
    ColorButton *pBtnMove[4] = {};
    ColorButton *pBtnMoveMode = nullptr;
    // The shape being drawn, before it joins the record.
    std::unique_ptr<ROIInterface> newShape;
    // Ignore masks as a ROI deletion changed them, written by the next save.
    std::array<cv::Mat, kDetectPositions> editIgnoreMask;
    std::array<bool, kDetectPositions> ignoreMaskEdited{};

    std::unique_ptr<CammerSingleton> committedRecord;
    std::unique_ptr<CammerSingleton> editRecord;
    std::unique_ptr<DetectEngine> detectEngine;
    int framesGrabbed = 0;
    QElapsedTimer sinceNewFrame;
    // displayFrame holds rawFrame as last taken (no other picture since).
    bool displayShowsRaw = false;
    // The camera's frames stopped fitting the view (logged once per change).
    bool frameMisfitNoted = false;
};
