/*
 * Builds the camera-order dialog: one labelled combo box per camera in use, each offering every
 * position number and starting at its own row. Each change of a box writes that row's entry of
 * CameraOrder directly. The confirm button checks CameraOrder with repeatedChoice. A duplicate
 * brings a warning and leaves the dialog open; otherwise the host stores the order and a
 * settings-dialog parent is asked to power off.
 */
#include "settings/widgetchangecamera.h"

#include "params/cameraserials.h"
#include "widgets/controls/colorbutton.h"
#include "widgets/controls/combobox.h"
#include "settings/settingshost.h"
#include "settings/settingsstartup.h"
#include "settings/systemparamdialog.h"
#include "base/texttable.h"
#include "widgets/dialogs/warnbox.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kRepeatedRow = 361;   // "%1号重复设置，请重新修改！"
constexpr int kConfirmRow = 121;    // "确定"
constexpr int kPositionItemRow = 394;  // "%1  号"
constexpr int kPositionLabelRow = 395; // "屏幕%1号相机切换成："

constexpr int kWidthPx = 550;
constexpr int kJapaneseWidthPx = 750;
constexpr int kHeightPx = 560;
constexpr int kFontPx = 32;
constexpr int kBoxWidthPx = 160;
constexpr int kRowHeightPx = 50;
constexpr int kRowSpacingPx = 10;
constexpr int kButtonMarginPx = 30;
constexpr int kButtonBottomMarginPx = 20;
constexpr int kTitleHeightPx = 60;

// With no settings host there are no rows. Otherwise the host's count is clamped to
// 0..kSerialSlots, so the rows never outnumber the serial slots.
int camerasInUse()
{
    const SettingsHost *host = settingsHost();
    return host ? std::clamp(host->cameraCount(), 0, kSerialSlots) : 0;
}

}  // namespace

WidgetChangeCamera::WidgetChangeCamera(QWidget *parent)
    : CComp_DialogFrame(tr("相机排序"), parent)
    , cameraCount(camerasInUse())
{
    // The Japanese layout gets the wider fixed width. The confirm button's width below is derived
    // from it.
    const int width = Language == LangJapanese ? kJapaneseWidthPx : kWidthPx;
    QFont font(QStringLiteral("SimHei"), kFontPx);
    font.setPixelSize(kFontPx);

    auto *rows = new QVBoxLayout(pWgtContent);
    for (int c = 0; c < cameraCount; ++c) {
        auto *label = new QLabel(textRow(kPositionLabelRow).arg(c + 1), pWgtContent);
        auto *box = new ComboBox(pWgtContent);
        for (int i = 0; i < cameraCount; ++i)
            box->addItem(textRow(kPositionItemRow).arg(i + 1), i);
        box->setFixedSize(kBoxWidthPx, kRowHeightPx);
        box->setComboFont(font);
        applyComboBoxStyle(box, kRowHeightPx);
        // The index is set before the connect, so this initial selection does not write
        // CameraOrder.
        box->setCurrentIndex(c);
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [c](int index) { CameraOrder[c] = index; });
        auto *row = new QHBoxLayout;
        row->addWidget(label);
        row->addWidget(box);
        rows->addLayout(row);
        boxes << box;
    }
    resetCameraOrder(cameraCount);
    rows->setSpacing(kRowSpacingPx);
    rows->addStretch();

    // The confirm button closes the column below the last row: placed at a
    // fixed height it would cover the rows of a fifth camera and beyond, so
    // their numbers could not be chosen.
    pBtnConfirm = new ColorButton(textRow(kConfirmRow), pWgtContent, ColorButton::kBlue);
    pBtnConfirm->setObjectName(QStringLiteral("pCButtonConfirmOrder"));
    pBtnConfirm->setFixedSize(width - 2 * kButtonMarginPx, kRowHeightPx);
    auto *confirm = new QHBoxLayout;
    confirm->setContentsMargins(0, 0, 0, kButtonBottomMarginPx);
    confirm->addWidget(pBtnConfirm, 0, Qt::AlignHCenter);
    rows->addLayout(confirm);
    connect(pBtnConfirm, &QPushButton::clicked, this, &WidgetChangeCamera::SaveCameraOrder);

    // Taller than the usual size only when eight rows need it.
    const int height = std::max(kHeightPx, kTitleHeightPx + rows->sizeHint().height());
    setFixedSize(width, height);
    if (parent)
        move(parent->width() / 2 - width / 2, parent->height() / 2 - height / 2);
}

// Example: order {0, 2, 0} with count 3 gives i=0, j=2 and returns 1. A count of 0 or 1 never
// enters the loop and returns 0.
int WidgetChangeCamera::repeatedChoice(const int *order, int count)
{
    for (int i = 0; i + 1 < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            if (order[i] == order[j])
                return order[i] + 1;
        }
    }
    return 0;
}

void WidgetChangeCamera::SaveCameraOrder()
{
    // A nonzero result means some number was chosen twice. The warning names it, and the return
    // leaves CameraOrder and the host's stored order untouched.
    if (const int repeated = repeatedChoice(CameraOrder, cameraCount)) {
        Warnbox box(this);
        box.setText(textRow(kRepeatedRow).arg(repeated));
        box.exec();
        return;
    }
    if (SettingsHost *host = settingsHost())
        host->saveCameraOrder();
    // The order takes effect at the next start: the settings dialog's
    // power-off offers it. Opened from anywhere else, the order is stored
    // and nothing more happens.
    if (auto *dialog = qobject_cast<SystemParamDialog *>(parentWidget()))
        dialog->PowerOffSystem();
    else
        qInfo("camera order stored; it takes effect at the next start");
}
