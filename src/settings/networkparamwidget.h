#pragma once

#include "settings/tabparamwidget.h"

class CheckBox;
class Edit;
class QLabel;
class QListWidget;
class QStackedWidget;
class QTimer;

namespace Iot2BeanNS {
class Iot2Bean;
}

// The IoT bean of the publishing link, or null (no host, no publishing
// link, or no such bean).
Iot2BeanNS::Iot2Bean *FindIot2Bean();

// The IoT link's status line: the text for the bean's state.
QString iotStatusText(bool enabled, int workStatus, bool bound);

// The fourth settings page: the operator's view of the IoT bean. It edits
// no system parameter: the enable switch, device name and picture policy
// go into the bean on accept (switching on starts the bean at once), the
// status line shows the link's state, refreshed every second, and the
// device identity is shown as a QR code for binding the device on the
// agent's side.
class NetworkParamWidget : public TabParamWidget
{
    Q_OBJECT
public:
    static constexpr int kStatusIntervalMs = 1000;

    explicit NetworkParamWidget(QWidget *parent);
    ~NetworkParamWidget() override;

    void LoadParam() override;
    void SaveParam() override;

    CheckBox *enableBox() const { return pEnable; }
    Edit *nameEdit() const { return pEditName; }
    CheckBox *noPictureBox() const { return pNoPicture; }
    CheckBox *ngPictureBox() const { return pNgPicture; }
    QLabel *statusLabel() const { return pLabStatus; }
    QLabel *qrLabel() const { return pLabQr; }
    QTimer *statusTimer() const { return pTimerStatus; }

public slots:
    void slotUpdateCntedLab();

private:
    QWidget *buildIotPage();
    void slotEnableIot(int state);

    QTimer *pTimerStatus = nullptr;
    QListWidget *pPageList = nullptr;
    QStackedWidget *pPageStack = nullptr;
    CheckBox *pEnable = nullptr;
    Edit *pEditName = nullptr;
    CheckBox *pNoPicture = nullptr;
    CheckBox *pNgPicture = nullptr;
    QLabel *pLabStatus = nullptr;
    QLabel *pLabQr = nullptr;
};
