#pragma once

#include "params/runlayout.h"
#include "views/cameraviewhost.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class CammerWidget;
class ComboBox;
class QPushButton;
struct SystemParam;

// The ROI and template teaching panel, page 1 of the menu column, shown
// while the operator teaches (screen mode EditPage) or answers an NG hold
// (NgHold). It chooses what the camera views show (imageSource()), which
// camera is shown and which position is taught; its operations draw and
// delete ROIs, add and delete template samples, save what was taught and
// answer the hold.
//
// Construction, sources and the camera and position choice are in
// drawroiwidget.cpp, browsing in drawroiwidgetbrowse.cpp, the operations in
// drawroiwidgetops.cpp, the save in drawroiwidgetsave.cpp.
class DrawROIWidget : public QWidget
{
    Q_OBJECT
public:
    // `settings`: the active parameter record, which outlives the panel;
    // `layout`: the run's positions per camera and template slots.
    DrawROIWidget(const SystemParam &settings, const RunLayout &layout, QWidget *parent = nullptr);

    // The views of the opened cameras, in camera order.
    void setViews(const QList<CammerWidget *> &cameraViews);

    // Start of teaching or of an NG hold: every edit record := its committed
    // record, the taught position and the image source chosen.
    void InitTeaching(bool flipPage = false);
    // End of an NG hold: back to the normal screen, panel hidden.
    void ExitTeaching();
    // The source combo set to source (its change runs SlotChangeSource).
    void setSource(int source);
    // What the camera views show (ImageSourceValue): SourceNone until
    // teaching or an NG hold starts, and again once it ends.
    int imageSource() const { return shownSource; }

    // The OK or NG record picture shown, and its folder's listing.
    QString recordName;
    QImage recordImage;
    int recordCamera = 0;
    int recordDetect = 0;
    int recordCount = 0;
    int recordIsOk = 1;
    int recordIndex = 0;
    // The next switch to the template source resets the edit records once
    // more (set by InitTeaching).
    bool resetPending = false;
    // Per camera: templates or parameters changed, its ROI models are
    // retrained by the next save.
    bool retrainPending[8] = {};

public slots:
    void SlotChangeSource(int source);
    void SlotChangeCamera(int index);
    void SlotChangeDetect(int d);
    void SlotChangePage();
    void SlotTempLast();
    void SlotTempNext();
    // Templates: the sample number the browser chose; records: the row.
    void SlotTempList(int n);
    void LoadPic();
    void GetTempTIme(int c, int d, int n);

    void SlotDrawRect();
    void SlotDrawCircle();
    void SlotDrawHand();
    void SlotDrawPloygn();
    void SlotCopyArea();
    void SlotDeleteROI();
    void SlotDeleteAllROI();
    void SlotAddTemp();
    void SlotTempDeleteCur();
    // The cycle deleted every template sample for a resample (in its own
    // thread, with the learning's start): the panel retrains every camera
    // at its next save, and the operation log says so.
    void allSamplesDeleted();
    // "完成设定": leaves the panel; after template learning, detection resumes.
    void SlotReturn();
    // "不检测此模": the held mould is let go without a re-check.
    void SlotNoCheckCur();
    // "重新检测": re-runs the held position and reports the answer.
    void SlotReCheck();
    // "实时↔模板" in an NG hold.
    void SlotAutoChange();
    // Commits the edit records the operator changed, after asking, with a
    // line of the operation log for every ROI added, deleted or changed.
    void SlotSaveData();

signals:
    // Information on the image the panel shows.
    void recentNgImg(QString imgInfo);
    // What the views show now (after every choice, also a refused one), for
    // the image browser to follow.
    void shownChanged(int source, int camera, int detect);

private:
    // Every change of the views' source goes through here: the stations
    // publish the camera's frames only while those are what is shown.
    void setShownSource(int source);
    // The previous (-1) or next (+1) picture of the shown source.
    void browseStep(int direction);
    void privateSlotReCheck();
    void followRecheck(const CameraViewState &before);
    void announceShown();
    int adjustedTeachDetect(int detect) const;
    CammerWidget *shownView() const;
    bool oneCameraShown() const;
    // The shown template sample of the shown view: frame, time, text.
    void showTemplateSample(CammerWidget *view, int detect);
    void showRecentNg(CammerWidget *view, int detect, bool sendText);
    void sendRecordText();
    void setComboQuietly(ComboBox *combo, int index);
    void resetEditRecords();
    void resetView(CammerWidget *view);
    void setPolygonText();
    QString positionName(int detect) const;
    // The positions a camera has, within the tables' bounds.
    int positionsInUse() const;

    const SystemParam &systemRecord;
    const RunLayout runLayout;
    QList<CammerWidget *> views;
    int shownSource = SourceNone;
    // Last-modified time of the template sample shown, for the title.
    QString templateTime;
    // The hints on positions sharing their parameters are shown once.
    bool shareHintPending = true;
    ComboBox *pComboChangeSource = nullptr;
    ComboBox *pComboChangeCamera = nullptr;
    ComboBox *pComboChangeDetect = nullptr;
    QPushButton *pCButtonReturn = nullptr;
    QPushButton *pCButtonNoCheckCur = nullptr;
    QPushButton *pCButtonAddTemp = nullptr;
    QPushButton *pCButtonAutoChange = nullptr;
    QPushButton *pCButtonDrawRect = nullptr;
    QPushButton *pCButtonDrawCircle = nullptr;
    QPushButton *pCButtonDrawPloygn = nullptr;
    QPushButton *pCButtonDrawHand = nullptr;
    QPushButton *pCButtonCopyArea = nullptr;
    QPushButton *pCButtonDeleteROI = nullptr;
    QPushButton *pCButtonDeleteAllROI = nullptr;
    QPushButton *pCButtonTempLast = nullptr;
    QPushButton *pCButtonTempNext = nullptr;
    QPushButton *pCButtonTempDeleteCur = nullptr;
    QPushButton *pCButtonReCheck = nullptr;
};
