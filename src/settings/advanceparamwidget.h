#pragma once

#include "settings/tabparamwidget.h"

#include <QDir>
#include <QList>

class CheckBox;
class ColorButton;
class ComboBox;
class Edit;
class EditBox;
class SystemParamDialog;

// The fifth settings page: image-processing limits, image-keeping counts,
// screen-off and logout times and the display and protection switches of
// the edit copy, and the maintenance buttons (parameter groups, USB export
// and update, exit, clock, touch calibration, password, factory reset,
// program versions), which act when pressed. The raw-frame switch goes
// straight to the main window on accept, whatever the apply step decides.
class AdvanceParamWidget : public TabParamWidget
{
    Q_OBJECT
public:
    // parent: the settings dialog, which the maintenance operations store
    // and apply.
    explicit AdvanceParamWidget(QWidget *parent);

    void LoadParam() override;
    void SaveParam() override;

    // Refills the group list from the groups folder; the name field keeps
    // its text.
    void ParaGroupUpdateList();

    Edit *groupNameEdit() const { return pEditGroupName; }
    ComboBox *groupBox() const { return pComboGroup; }
    const QDir &groupDir() const { return paraGroupDir; }
    Edit *newPasswordEdit() const { return pEditNewPassword; }
    Edit *confirmPasswordEdit() const { return pEditConfirmPassword; }
    EditBox *screenOffBox() const { return pScreenOff; }
    CheckBox *rawFramesBox() const { return pSaveOriginal; }
    ColorButton *versionButton() const { return pBtnVersion; }
    SystemParamDialog *settingsDialog() const;

public slots:
    void SlotParaGroupBackup();
    void SlotParaGroupRestore();
    void SlotParaGroupDelete();
    void SlotExportData();
    void SlotUpdateApp();
    void SlotExit();
    void SlotModifyTime();
    void SlotCalibration();
    void ChangePwd();
    void SlotRestoreFactorySet();
    void SlotToVerion();

private:
    QWidget *buildLeftColumn();
    QWidget *buildRightColumn();
    ColorButton *makeButton(int row, const QString &objectName, QWidget *parent);
    void SlotParaGroupChange();

    ColorButton *pBtnExport = nullptr;
    ColorButton *pBtnUpdate = nullptr;
    ColorButton *pBtnBackup = nullptr;
    Edit *pEditGroupName = nullptr;
    ComboBox *pComboGroup = nullptr;
    ColorButton *pBtnRestore = nullptr;
    ColorButton *pBtnDelete = nullptr;
    QList<EditBox *> numbers;  // in the order of their fields
    EditBox *pScreenOff = nullptr;
    Edit *pEditNewPassword = nullptr;
    Edit *pEditConfirmPassword = nullptr;
    ColorButton *pBtnPassword = nullptr;
    QList<CheckBox *> switches;  // stored switches, in the order of their fields
    CheckBox *pSaveOriginal = nullptr;
    ColorButton *pBtnFactory = nullptr;
    ColorButton *pBtnVersion = nullptr;
    ColorButton *pBtnExit = nullptr;
    ColorButton *pBtnTime = nullptr;
    ColorButton *pBtnCalibrate = nullptr;
    QDir paraGroupDir{QString()};
    QWidget *dialog = nullptr;
};
