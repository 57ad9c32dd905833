#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class CammerWidget;
class QPushButton;

// The ROI and template teaching panel, page 1 of the menu column, shown
// while the operator teaches (screen mode EditPage) or answers an NG hold
// (NgHold). (At this stage the operations the cycle relies on: entering and
// leaving teaching, the re-check of a held position, the return after
// template learning and deleting every template sample, with the two
// buttons that lead out of the panel, "完成设定" and "重新检测"; the other
// controls come with the teaching page.)
class DrawROIWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DrawROIWidget(QWidget *parent = nullptr);

    // The views of the opened cameras, in camera order.
    void setViews(const QList<CammerWidget *> &cameraViews) { views = cameraViews; }

    // Start of teaching or of an NG hold: every edit record := its committed
    // record, the taught position and the image source chosen.
    void InitTeaching(bool flipPage = false);
    // End of an NG hold: back to the normal screen, panel hidden.
    void ExitTeaching();

public slots:
    void SlotChangeSource(int source);
    void SlotChangeCamera(int) {}
    void SlotChangeDetect(int) {}
    void SlotTempList(int) {}
    // "重新检测": re-runs the held position and reports the answer.
    void SlotReCheck();
    // "完成设定": leaves the panel; after template learning, detection resumes.
    void SlotReturn();
    // Every camera and position back to one template sample; the files go.
    void SlotTempDeleteAll();
    // Commits the edit records the operator changed. (Nothing can be edited
    // at this stage: the records stay as committed.)
    void SlotSaveData() {}

signals:
    // Information on the image the panel shows.
    void recentNgImg(QString imgInfo);

private:
    void privateSlotReCheck();
    int adjustedTeachDetect(int detect) const;
    // The buttons the screen mode and image source offer.
    void showButtons();

    QList<CammerWidget *> views;
    QPushButton *pCButtonReturn = nullptr;
    QPushButton *pCButtonReCheck = nullptr;
};
