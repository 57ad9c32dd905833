#include "camerawgtdatawidget.h"

#include "cammerwidget.h"
#include "sharedstyles.h"
#include "texttable.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kCameraTitleRow = 43;  // "    %1 号相机"
constexpr int kPanelMarginPx = 1;
constexpr char kTitleStyle[] =
    "QLabel#cameraLabel{background-color:#353D45;color:white;font-size:22px;padding-left:12px;}";

}  // namespace

CameraWgt_DataWidget::CameraWgt_DataWidget(int cameraIndex, CameraInterface *cameraObject, QWidget *parent)
    : QWidget(parent)
    , camera(cameraIndex)
{
    pTitle = new QLabel(textRow(kCameraTitleRow).arg(cameraIndex + 1).trimmed(), this);
    pTitle->setObjectName(QStringLiteral("cameraLabel"));
    pTitle->setFixedHeight(kTitleHeightPx);
    pView = new CammerWidget(this, cameraIndex, cameraObject);
    connect(pView, &CammerWidget::click, this, [this](int index) { emit sigChangeCameraLayout(index); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPanelMarginPx, kPanelMarginPx, kPanelMarginPx, kPanelMarginPx);
    layout->setSpacing(kPanelMarginPx);
    layout->addWidget(pTitle);
    layout->addWidget(pView, 1);
    applyDarkStyle(this, QString::fromLatin1(kTitleStyle));
}

void CameraWgt_DataWidget::changeCameraLayout(int index)
{
    if (!enabled)
        return;
    setVisible(index == -1 || index == camera);
}
