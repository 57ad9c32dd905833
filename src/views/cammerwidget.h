#pragma once

#include "stations/camerastation.h"
#include "views/shownverdict.h"
#include "stations/templatefiles.h"

#include <QFont>
#include <QImage>
#include <QJsonObject>
#include <QVector>
#include <QWidget>

#include <array>
#include <atomic>
#include <bitset>
#include <limits>
#include <memory>

class ColorButton;
class ComboBox;
class QFontMetrics;
class QLabel;
class QTimer;
class Slider;
class ThreadCalls;

// One ROI label of the overlay: its text and where it is drawn (widget
// coordinates before pan and zoom).
struct OverlayLabel {
    int roi = -1;
    QString text;
    QRect rect;
    bool ng = false;
    // False: no verdict of this ROI is shown (not checked since it was
    // drawn or changed, or a template's ROI not measured): no value, the
    // neutral colour.
    bool checked = true;
    // How the text is drawn in `rect`: one line, or wrapped onto several
    // where one line would be wider than the view.
    int flags = Qt::AlignLeft | Qt::AlignVCenter;
};

// The view of one camera station. It paints the station's published
// snapshot (the live or detection frame with the result overlay) or the
// teaching panel's template, recent-NG or record picture, edits the ROIs of
// the edit copy with the mouse and its parameter panel, and prepares the
// annotated result images for the alarm-image writer. What belongs to the
// camera at run time (frames, record, engine, templates, masks, results,
// the link) is the station's; the view forwards the calls its callers know
// by name.
//
// Interface thread only. Painting reads the snapshot, never the station's
// buffers; a station that publishes from another thread reaches the view
// through a queued call.
class CammerWidget : public QWidget, public StationObserver
{
    Q_OBJECT
public:
    // The view of `station`, which outlives it. A station without a camera
    // (an empty slot) shows nothing.
    CammerWidget(QWidget *parent, CameraStation &station);
    ~CammerWidget() override;

    CameraStation &station() const { return cameraStation; }

    // --- frames and grab control (the station's; the picture follows) ---
    bool GrabFrame();
    void CloseCamera();
    void StopGrab();
    void RestartGrab(int = 0);
    int newFrames() const { return cameraStation.newFrames(); }
    qint64 msSinceNewFrame() const { return cameraStation.msSinceNewFrame(); }
    // The picture shown (over displayFrame; valid while it is unchanged).
    QImage frameImage() const;
    // A teaching picture (template sample, recent NG) shown in place of the
    // station's until the station publishes another frame.
    void showPicture(const cv::Mat &picture);

    // --- the station's camera settings, templates and masks, by the names
    // the settings screens, the teaching and the tests use ---
    void SetExposure(bool fromEditCopy) { cameraStation.SetExposure(fromEditCopy); }
    void SetGain(bool fromEditCopy) { cameraStation.SetGain(fromEditCopy); }
    void SetSharpness(bool fromEditCopy) { cameraStation.SetSharpness(fromEditCopy); }
    void SetContrast(bool fromEditCopy) { cameraStation.SetContrast(fromEditCopy); }
    void SetGamma(bool fromEditCopy) { cameraStation.SetGamma(fromEditCopy); }
    void SetMirror(bool fromEditCopy) { cameraStation.SetMirror(fromEditCopy); }
    void SetAutoWDR(bool fromEditCopy) { cameraStation.SetAutoWDR(fromEditCopy); }
    void SetTrigger(bool external) { cameraStation.SetTrigger(external); }
    void WhiteBalanceOnce() { cameraStation.WhiteBalanceOnce(); }
    void ApplyCameraSettings() { cameraStation.ApplyCameraSettings(); }
    QJsonObject QueryTemperature(int detect, int roi) { return cameraStation.QueryTemperature(detect, roi); }
    void PushMeasureConfig() { cameraStation.PushMeasureConfig(); }
    void LoadIgnoreMasks() { cameraStation.LoadIgnoreMasks(); }
    void SaveIgnoreMask(int detect) { cameraStation.SaveIgnoreMask(detect); }
    cv::Mat &IgnoreMaskForEdit(int detect) { return cameraStation.IgnoreMaskForEdit(detect); }
    FrameFormat frameFormat() const { return cameraStation.frameFormat(); }
    void StoreRecentNg(int detect) { cameraStation.StoreRecentNg(detect); }
    void ShowDetectionFrame(bool inspectedFrame) { cameraStation.ShowDetectionFrame(inspectedFrame); }

    // --- result overlay ---
    void PaintOverlay(QPainter &painter);
    // The ROI labels the overlay draws now, where they go.
    QVector<OverlayLabel> overlayLabels();
    static QFont overlayLabelFont();

    // --- what the panel shows of the camera (cammerwidgetfault.cpp) ---
    bool inspectable() const { return cameraStation.inspectable(); }
    bool frameFitsView() const { return cameraStation.frameFitsView(); }
    // Why the camera cannot be inspected now, as the screen says it; empty
    // when it can.
    QString faultText() const;
    // The latest published verdict as the badge, the labels, the table and
    // the title show it.
    ShownVerdict shownVerdict();
    // The verdict as published.
    bool shownOk() const { return cameraStation.shownOk(); }
    // The ROIs `rois` of position `detect` changed (the teaching saved
    // them) or their results were overwritten (a preview): until the
    // position is checked again they show no verdict, and with
    // `verdictVoid` neither does the camera for that position.
    void markUnchecked(int detect, const std::bitset<kMaxRois> &rois, bool verdictVoid);
    bool roiUnchecked(int detect, int roi) const;
    bool verdictUnchecked(int detect) const;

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

    // --- StationObserver ---
    void stationRecord(const QString &line) override;
    void stationChanged() override;

    // --- the station's fixed facts ---
    const int &cameraIndex;
    const int &frameWidth;
    const int &frameHeight;
    const bool &colorFrames;
    const bool &thermal;
    const bool &simulated;
    CammerSingleton *const params;      // committed record (detection, overlay)
    CammerSingleton *const editParams;  // the edit copy the teaching changes
    // The station's detection data under the names the result images read
    // (interface thread, the station's data lock held).
    cv::Mat &detectFrame;
    bool (&roiOk)[kDetectPositions][kMaxRois];
    int (&roiValue)[kDetectPositions][kMaxRois];
    NgBoxCells (&ngBoxes)[kDetectPositions][kMaxRois];

    // --- members other parts read and write ---
    float viewScaleX = 1.0f;
    float viewScaleY = 1.0f;
    float areaScaleX = 1.0f;
    float areaScaleY = 1.0f;
    // The picture shown: the pixels of shown.frame (held by it), or a
    // teaching picture of the view's own. Never written in place.
    cv::Mat displayFrame;
    cv::Mat rgbFrame;      // 32-bit form of what is painted; scratch shared by every view of the size
    QImage rgbImage;       // RGB32 over rgbFrame
    QTimer *alarmTimer = nullptr;
    bool paramHalf = false;
    int panelMoveMode = 0;  // 2: every ROI of the position moves together
    int selectedRoi = -1;
    int previousRoi = -1;
    int alarmBlink = 0;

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

    void SaveReTrainImage(int detect) { cameraStation.SaveReTrainImage(detect); }
    void SaveFailImage(int detect, int ok);
    void UpdateFailImage(int detect, int ok);
    void CopyPara() { cameraStation.CopyPara(); }
    void TimerShowAlarm();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void allocateBuffers();
    // The station's latest snapshot taken; its frame shown when it is new.
    void refreshShown();
    // The fault over the picture: a red frame and the reason.
    void drawCameraFault(QPainter &painter);
    // Whether any pixel mark of the overlay applies to the picture now.
    bool pixelMarksDue(const CammerSingleton &record, int detect, int source, int screenMode) const;
    // displayFrame (or source) into rgbFrame as opaque RGB32.
    void toRgbFrame(const cv::Mat &source);
    void paintStretched(QPainter &painter, const QImage &image, bool panAndZoom);
    void markPixels(const CammerSingleton &record, int detect, int source, int screenMode);
    void drawRoiOutlines(QPainter &painter, const CammerSingleton &record, int detect, int source, int screenMode);
    QVector<OverlayLabel> overlayLabels(const CammerSingleton &record, int detect, int source, int screenMode,
                                        const QFontMetrics &metrics) const;
    // Whether the overlay draws ROI `roi`, and draws it as NG.
    bool roiDrawn(const CammerSingleton &record, int detect, int roi, int source, int screenMode) const;
    // Where location found the target is shown: a check's result is shown
    // on a camera picture and location searched in it.
    bool locationShown(int detect, int source, int screenMode) const;
    // The taught target's outline and centre where location found it (where
    // it was taught on a picture location already moved back), yellow when
    // it was not found.
    void drawLocationMark(QPainter &painter, int detect);
    bool roiShownNg(int detect, int roi, int tool) const;
    // How ROI `roi` is shown: without a verdict, OK or NG.
    enum class RoiShade { Unjudged, Ok, Ng };
    RoiShade roiShade(const CammerSingleton &record, int detect, int roi, int source) const;
    void drawTemplateLegend(QPainter &painter);
    void drawShapeInProgress(QPainter &painter);
    void drawDefectSizes(QPainter &painter, const CammerSingleton &record, int detect, int roi);
    // ROIs of a position that have a shape to draw (the count bounded by
    // the shapes loaded).
    static int drawableRois(const CammerSingleton &record, int detect)
    {
        return CameraStation::drawableRois(record, detect);
    }
    // The record and position the overlay shows.
    const CammerSingleton &shownRecord(int source, int *detect) const;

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
    // A new ROI's value starts at 0 (the station's result the label shows).
    void clearRoiValue(int d, int k);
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

    CameraStation &cameraStation;
    // What the station published last, as the view paints it.
    StationSnapshot shown;
    // Per position, what was changed since its check number `since`.
    struct UncheckedRois {
        quint64 since = 0;
        bool marked = false;
        bool verdictVoid = false;
        std::bitset<kMaxRois> rois;
    };
    std::array<UncheckedRois, kDetectPositions> unchecked{};
    quint64 shownSerial = std::numeric_limits<quint64>::max();
    // What a station on another thread hands to this one: a refresh (one
    // waiting at a time) and log lines.
    ThreadCalls *const interfaceCalls;
    std::atomic<bool> refreshQueued{false};
};
