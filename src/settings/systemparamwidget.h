#pragma once

#include "settings/tabparamwidget.h"

class CheckBox;
class ColorButton;
class ComboBox;
class EditBox;

// The first settings page: detection delays, the automatic re-check count,
// two image-filter values and six operating switches; besides them the
// counter reset, the interface language and the power button, which act
// at once.
class SystemParamWidget : public TabParamWidget
{
    Q_OBJECT
public:
    // parent: the settings dialog, which the power button acts on.
    explicit SystemParamWidget(QWidget *parent);

    void LoadParam() override;
    void SaveParam() override;

    EditBox *productDelayBox() const { return pProductDelay; }
    EditBox *cavityDelayBox() const { return pCavityDelay; }
    EditBox *filterSizeBox() const { return pFilterSize; }
    CheckBox *motionCorrectionBox() const { return pMotionCorrection; }
    ComboBox *languageBox() const { return pComboLanguage; }

public slots:
    void ResetTotal();
    void SlotChangeLan(int index);

private:
    QWidget *buildLeftColumn();
    QWidget *buildRightColumn();

    EditBox *pProductDelay = nullptr;
    EditBox *pCavityDelay = nullptr;
    EditBox *pFirstDelay = nullptr;
    EditBox *pSecondDelay = nullptr;
    EditBox *pCavityRecheck = nullptr;
    EditBox *pFilterSize = nullptr;
    EditBox *pAlarmArea = nullptr;
    CheckBox *pProductDetect = nullptr;
    CheckBox *pSemiAutomatic = nullptr;
    CheckBox *pMotionCorrection = nullptr;
    CheckBox *pCavitySameAsProduct = nullptr;
    CheckBox *pPasswordUsed = nullptr;
    CheckBox *pTemplateAutoUpdate = nullptr;
    ColorButton *pBtnResetTotal = nullptr;
    ComboBox *pComboLanguage = nullptr;
    ColorButton *pBtnPowerOff = nullptr;
};
