#pragma once

#include <QString>
#include <QWidget>

class CameraWgt_DataWidget;
class MultipleBtnGroup;
class QLabel;

// The 60-pixel title bar of a camera panel: camera name or camera chooser,
// and the status line. Two forms stand in the panel's title stack.
class CameraWgt_DataWidget_Title : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeightPx = 60;

    explicit CameraWgt_DataWidget_Title(QWidget *parent);

    int cameraIndex = -1;  // -1 without a panel
    CameraWgt_DataWidget *panel = nullptr;
    QLabel *cameraLabel = nullptr;
    MultipleBtnGroup *cameraButtons = nullptr;
    QLabel *runStatus = nullptr;

public slots:
    // Rebuilds the status line; called by the 100 ms status refresh.
    virtual void updateInfo();
    // The camera chooser in place of the camera name (one camera shown).
    virtual void showCameraButtons(bool show);
    void onCameraButton(int id);
};

// The title on the running screen: status, frame rate and counters, and a
// large OK/NG label.
class CameraWgt_DataWidget_Title_Normal : public CameraWgt_DataWidget_Title
{
    Q_OBJECT
public:
    explicit CameraWgt_DataWidget_Title_Normal(QWidget *parent);

    QLabel *detectReport = nullptr;
    QLabel *result = nullptr;

    // The badge: the camera's shown verdict (the panel's showVerdict).
    // `checked` false: neither OK nor NG (the ROIs changed since the check).
    void showVerdict(bool ok, bool checked = true);

public slots:
    void updateInfo() override;

private:
    bool resultShown = false;
};

// The title on the teaching and NG-hold screens: camera name, image
// information and status. A press on the camera name shows or hides the
// image browser.
class CameraWgt_DataWidget_Title_SetROI : public CameraWgt_DataWidget_Title
{
    Q_OBJECT
public:
    explicit CameraWgt_DataWidget_Title_SetROI(QWidget *parent);

    void setImageInfo(const QString &text);
    QLabel *imageInfo = nullptr;

public slots:
    void showCameraButtons(bool show) override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
};
