#pragma once

#include "settings/tabparamwidget.h"

#include <QList>

class CheckBox;
class ComboBox;
class EditBox;

// The third settings page: what the mould cycle needs of the machine
// interface (times, the spare input and output, the idle level of outputs
// 1 to 5, the interlock switches, the machine type with its mould side and
// the IO board's serial port). Nothing here acts before the settings are
// applied.
class InputOutputParamWidget : public TabParamWidget
{
    Q_OBJECT
public:
    explicit InputOutputParamWidget(QWidget *parent);

    void LoadParam() override;
    void SaveParam() override;

    ComboBox *machineTypeBox() const { return pComboMachineType; }
    ComboBox *mouldSideBox() const { return pComboMouldSide; }
    ComboBox *idleLevelBox(int output) const { return pComboIdleLevel.value(output); }
    EditBox *inputTimeoutBox() const { return pInputTimeout; }
    EditBox *ejectorPulseBox() const { return pEjectorPulse; }

private:
    QWidget *buildLeftColumn();
    QWidget *buildRightColumn();
    ComboBox *makeCombo(QWidget *parent, const QStringList &items);
    void showMouldSideFor(int machineType);

    EditBox *pInputTimeout = nullptr;
    EditBox *pEjectorPulse = nullptr;
    EditBox *pClosePulse = nullptr;
    EditBox *pPreCutClose = nullptr;
    EditBox *pDebounceTime = nullptr;
    EditBox *pAlarmDuration = nullptr;
    ComboBox *pComboSpareInput = nullptr;
    ComboBox *pComboSpareOutput = nullptr;
    QList<ComboBox *> pComboIdleLevel;  // outputs 1 to 5
    QList<CheckBox *> switches;         // in layout order
    ComboBox *pComboMachineType = nullptr;
    ComboBox *pComboMouldSide = nullptr;
    ComboBox *pComboComPort = nullptr;
};
