#pragma once

#include "settings/tabparamwidget.h"

#include <QList>

class CheckBox;
class ColorButton;
class EditBox;
class QLabel;

// The second settings page: one camera at a time (exposure, gain,
// sharpness, contrast and gamma, or a thermal camera's range and distance;
// enable, mirror and colour flags) and the camera-wide acquisition and
// algorithm switches. The per-camera values act at once: each change goes
// into the edit copy and to the camera, so the operator sees it live; the
// apply step keeps or undoes it. The switches are written by SaveParam.
class CameraParamWidget : public TabParamWidget
{
    Q_OBJECT
public:
    // parent: the settings dialog, also the camera-order dialog's parent.
    explicit CameraParamWidget(QWidget *parent);

    void LoadParam() override;
    void SaveParam() override;

    int selectedCamera() const { return camera; }
    bool simpleDisplayShown() const { return simpleDisplay; }
    EditBox *valueBox(int index) const { return values.value(index); }  // 0 .. 4
    EditBox *speedBox() const { return pSpeed; }
    CheckBox *enableBox() const { return pEnable; }
    CheckBox *mirrorHBox() const { return pMirrorH; }
    CheckBox *algorithmDetailBox() const { return pShowAlgoDetail; }
    // The camera-wide switch of text row `row` (null when none).
    CheckBox *switchBox(int row) const;
    QLabel *titleLabel() const { return pLabTitle; }

signals:
    // 0: the dialog's normal look; 1: the translucent one that lets the
    // live picture show around the page.
    void showModeChange(int mode);

public slots:
    void SlotChangeShowMode();
    void SlotChangeCamera();
    void SlotAutoExposeTime();
    void SlotRestoreDefaultSettings();
    void SlotTuneCamera();

private:
    void fitButtonRow();
    QWidget *buildLeftColumn();
    QWidget *buildRightColumn();
    // Labels, value4's range and which boxes show follow the camera kind.
    void showCameraKind();
    void setValuesFromEditCopy();
    void setValue(int index, int value);
    void setMirror(int checked, bool horizontal);
    void setAutoWDR(int state);

    QList<EditBox *> values;  // exposure, gain, sharpness, contrast, gamma
    EditBox *pSpeed = nullptr;
    CheckBox *pEnable = nullptr;
    CheckBox *pColourAsMono = nullptr;
    CheckBox *pMirrorH = nullptr;
    CheckBox *pMirrorV = nullptr;
    CheckBox *pContinuousCapture = nullptr;
    CheckBox *pAutoWDR = nullptr;
    CheckBox *pShowAlgoDetail = nullptr;
    QList<QPair<int, CheckBox *>> switches;  // text row, box; the first switch column
    ColorButton *pBtnShowMode = nullptr;
    ColorButton *pBtnCamera = nullptr;
    ColorButton *pBtnAutoExpose = nullptr;
    ColorButton *pBtnRestore = nullptr;
    ColorButton *pBtnOrder = nullptr;
    QLabel *pLabTitle = nullptr;
    QLabel *pLabSwitches = nullptr;
    QLabel *pLabOrder = nullptr;
    QWidget *dialog = nullptr;  // the settings dialog (the tab widget reparents the page)
    int camera = 0;
    bool simpleDisplay = true;
};
