#pragma once

#include <QWidget>

class CameraReportForm;
class CameraWgtBox;
class CameraWgt_DataWidget_Title;
class CameraWgt_DataWidget_Title_SetROI;
class CammerWidget;
class QBoxLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// One camera's panel in the grid: a 60-pixel title stack (running and
// teaching forms) over the camera's view and its per-ROI result table, with
// a button over the right edge that hides and shows the table.
class CameraWgt_DataWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTitleHeightPx = 60;

    // parent: the grid, which holds the camera list; without a grid nothing
    // is built.
    CameraWgt_DataWidget(int cameraIndex, QWidget *parent);

    int cameraIndex = 0;
    bool reportBeside = false;  // the table right of the view, else below
    // Set from the camera's enable setting; a disabled panel takes no part
    // in the grid and ignores layout changes.
    bool enabled = true;
    CameraWgtBox *box = nullptr;
    QStackedWidget *titleStack = nullptr;
    CammerWidget *view = nullptr;
    CameraReportForm *report = nullptr;
    int keptReportHeight = 0;
    QPushButton *hideButton = nullptr;

    void setReportBeside(bool beside);
    // Visible when index is -1 (all cameras) or this panel's camera.
    void changeCameraLayout(int index);
    // ScreenMode: the running title and the table, or the teaching title.
    void changeTitleMode(int screenMode);
    CameraWgt_DataWidget_Title_SetROI *showSetRoiTitle();
    // The title the stack shows now, or null.
    CameraWgt_DataWidget_Title *currentTitle() const;
    // The badge, the result table and the ROI labels follow the camera's
    // latest verdict (CammerWidget::shownVerdict). Called after every
    // verdict and by each status refresh, so none of them lags behind.
    void showVerdict();

signals:
    void sigChangeCameraLayout(int index);

public slots:
    void onViewClicked(int value);
    void onHideClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeHideButton();

    QVBoxLayout *panelLayout = nullptr;
    QBoxLayout *bodyLayout = nullptr;
};
