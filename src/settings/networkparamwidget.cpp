/*
 * Builds the IoT settings page and moves its values between the widgets and the publishing link's
 * IoT bean, which is looked up by name through the settings host on each use. LoadParam fills the
 * switch, name, picture policy and QR code from the bean, then starts the status timer, whose slot
 * rebuilds the status line through iotStatusText on each tick. SaveParam writes the switch and a
 * changed copy of the bean's config back. slotEnableIot starts the bean as soon as the switch
 * turns on. When no bean is found, each of these returns without touching the widgets or the bean.
 */
#include "settings/networkparamwidget.h"

#include "widgets/controls/checkbox.h"
#include "publish/communicatemanager.h"
#include "widgets/controls/edit.h"
#include "publish/iot2bean.h"
#include "settings/pageheading.h"
#include "settings/qrpixmap.h"
#include "settings/settingshost.h"

#include <QDebug>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr char kIotBeanName[] = "Iot2Bean";
constexpr int kWorkStartFailed = -3;
constexpr int kWorkOffline = -1;
constexpr int kSendNgPictures = 1;
constexpr int kSendNoPictures = 0;

constexpr int kQrScale = 6;
constexpr int kQrMargin = 4;
constexpr int kQrSidePx = 300;
constexpr int kPageListWidthPx = 200;
constexpr int kListFontPt = 17;
constexpr int kMarginPx = 20;
constexpr int kSpacingPx = 20;
constexpr int kPictureSpacingPx = 10;
constexpr int kHeadingWidthPx = 300;
constexpr int kRowLabelHeightPx = 40;
constexpr int kNameWidthPx = 160;
constexpr int kNameHeightPx = 50;

QString listSheet()
{
    return QStringLiteral("QListView{background: #353D45;border: 1px solid #707070;}"
                          "QListView::item{height: 50px;padding-left: 20px;color: #FFFFFF;background-color: transparent;}"
                          "QListView::item:selected{background-color: #2687F2;color: #FFFFFF;}");
}

}  // namespace

// Any link in the chain may be missing. qobject_cast also gives null when the object found under
// that name has another type.
Iot2BeanNS::Iot2Bean *FindIot2Bean()
{
    SettingsHost *host = settingsHost();
    CommunicateManager *manager = host ? host->publishing() : nullptr;
    if (!manager)
        return nullptr;
    return qobject_cast<Iot2BeanNS::Iot2Bean *>(manager->findBean(QString::fromLatin1(kIotBeanName)));
}

// Disabled wins over any status. An enabled bean with kWorkStartFailed or kWorkOffline gets its
// own text, and any other code counts as connected with the bound or unbound suffix: status 0 with
// bound true gives the connected text plus the bound suffix.
QString iotStatusText(bool enabled, int workStatus, bool bound)
{
    if (!enabled)
        return NetworkParamWidget::tr("未启动");
    if (workStatus == kWorkStartFailed)
        return NetworkParamWidget::tr("启动失败");
    if (workStatus == kWorkOffline)
        return NetworkParamWidget::tr("设备离线");
    return NetworkParamWidget::tr("连接成功") + (bound ? NetworkParamWidget::tr(", 已经绑定")
                                                       : NetworkParamWidget::tr(", 未绑定"));
}

NetworkParamWidget::NetworkParamWidget(QWidget *parent)
    : TabParamWidget(parent)
{
    const QFont listFont(QStringLiteral("SimHei"), kListFontPt);
    pPageList = new QListWidget(this);
    pPageList->setFixedWidth(kPageListWidthPx);
    pPageList->setFont(listFont);
    pPageList->setStyleSheet(listSheet());
    pPageList->addItem(tr("IOT服务"));
    pPageList->addItem(tr("API服务"));

    pPageStack = new QStackedWidget(this);
    pPageStack->addWidget(buildIotPage());
    // The HTTP API bean keeps no settings: its page stays empty.
    pPageStack->addWidget(new QWidget(pPageStack));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMarginPx, kMarginPx, kMarginPx, kMarginPx);
    layout->addWidget(pPageList);
    layout->addSpacing(kSpacingPx);
    layout->addWidget(pPageStack);

    // The stack follows the list row. Setting row 0 afterwards shows the IoT page at the start.
    connect(pPageList, &QListWidget::currentRowChanged, this, [this](int row) { pPageStack->setCurrentIndex(row); });
    pPageList->setCurrentRow(0);
    // buildIotPage, called above, has already created pEnable and the picture boxes; these
    // connections need them to exist.
    connect(pEnable, &QCheckBox::stateChanged, this, &NetworkParamWidget::slotEnableIot);
    // At most one picture policy is chosen; none means no pictures.
    connect(pNoPicture, &QCheckBox::stateChanged, this, [this](int state) {
        // Unchecking a box clears nothing, so both boxes may end up unchecked, which SaveParam
        // stores as no pictures.
        if (state != Qt::Unchecked)
            pNgPicture->setChecked(false);
    });
    connect(pNgPicture, &QCheckBox::stateChanged, this, [this](int state) {
        if (state != Qt::Unchecked)
            pNoPicture->setChecked(false);
    });
}

NetworkParamWidget::~NetworkParamWidget()
{
    pTimerStatus->stop();
}

QWidget *NetworkParamWidget::buildIotPage()
{
    auto *page = new QWidget(this);
    // The timer is parented to the page and started only by LoadParam, so the status line is not
    // polled before a bean's values have been loaded.
    pTimerStatus = new QTimer(page);
    pTimerStatus->setInterval(kStatusIntervalMs);
    connect(pTimerStatus, &QTimer::timeout, this, &NetworkParamWidget::slotUpdateCntedLab);

    // heading fixes the width only where asked, for the left column's titles; rowLabel fixes only
    // the height.
    auto heading = [page](const QString &title, bool fixedWidth) {
        QLabel *label = makePageHeading(title, page);
        if (fixedWidth)
            label->setFixedWidth(kHeadingWidthPx);
        return label;
    };
    auto rowLabel = [page](const QString &text) {
        auto *label = new QLabel(text, page);
        label->setFixedHeight(kRowLabelHeightPx);
        return label;
    };

    pEnable = new CheckBox(page, tr("启用IOT服务"));
    pEditName = new Edit(EditFlagCharKeyboard | EditFlagHostIsGreatGrandparent, page);
    pEditName->setFixedSize(kNameWidthPx, kNameHeightPx);
    pNoPicture = new CheckBox(page, tr("不上传图片"));
    pNgPicture = new CheckBox(page, tr("上传NG图"));
    pLabStatus = rowLabel(tr("未连接"));
    pLabQr = new QLabel(page);
    pLabQr->setFixedSize(kQrSidePx, kQrSidePx);
    pLabQr->setAlignment(Qt::AlignCenter);

    auto *name = new QHBoxLayout;
    name->addWidget(rowLabel(tr("设备名称")));
    name->addWidget(pEditName);
    name->addStretch();
    auto *pictures = new QHBoxLayout;
    pictures->setSpacing(kPictureSpacingPx);
    pictures->addWidget(pNoPicture);
    pictures->addWidget(pNgPicture);
    pictures->addStretch();

    auto *left = new QVBoxLayout;
    left->setSpacing(kSpacingPx);
    left->setContentsMargins(kMarginPx, kMarginPx, kMarginPx, kMarginPx);
    left->addWidget(heading(tr("开启IOT模块"), true));
    left->addWidget(pEnable);
    left->addWidget(heading(tr("设置"), true));
    left->addLayout(name);
    left->addLayout(pictures);
    left->addStretch();

    auto *status = new QHBoxLayout;
    status->addWidget(pLabStatus);
    status->addStretch();
    auto *right = new QVBoxLayout;
    right->setSpacing(kSpacingPx);
    right->setContentsMargins(kMarginPx, kMarginPx, kMarginPx, kMarginPx);
    right->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    right->addWidget(heading(tr("连接状态"), false));
    right->addLayout(status);
    right->addWidget(heading(tr("设备二维码"), false));
    right->addWidget(pLabQr);
    right->addStretch();

    auto *columns = new QHBoxLayout(page);
    columns->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    return page;
}

void NetworkParamWidget::LoadParam()
{
    Iot2BeanNS::Iot2Bean *bean = FindIot2Bean();
    if (!bean)
        return;
    const Iot2BeanConfig config = bean->config();
    pEnable->setChecked(bean->isEnabled());
    pEditName->setText(config.deviceName);
    // Only kSendNgPictures checks the NG box. Any other stored code, unknown ones included, checks
    // the no-picture box.
    if (config.isSendPicture == kSendNgPictures)
        pNgPicture->setChecked(true);
    else
        pNoPicture->setChecked(true);

    const QString id = bean->deviceIdForServer();
    // With no identity yet, the QR label keeps whatever it showed before.
    if (!id.isEmpty()) {
        qDebug() << "device encrypt id:" << id;
        pLabQr->setPixmap(MakeQrPixmap(id, kQrScale, kQrMargin));
    }
    // Reached only once a bean was found, so a page without a bean never polls.
    pTimerStatus->start();
}

void NetworkParamWidget::SaveParam()
{
    Iot2BeanNS::Iot2Bean *bean = FindIot2Bean();
    if (!bean)
        return;
    // The switch goes in through setEnabled. The rest is a modified copy of the current config, so
    // fields this page does not edit keep their values.
    bean->setEnabled(pEnable->isChecked());
    Iot2BeanConfig config = bean->config();
    config.deviceName = pEditName->text();
    config.isSendPicture = pNgPicture->isChecked() ? kSendNgPictures : kSendNoPictures;
    const SettingsHost *host = settingsHost();
    // A negative camera count is stored as 0, and so is a missing host.
    config.cameraNum = host ? std::max(0, host->cameraCount()) : 0;
    bean->setConfig(config);
    // Starts or stops the bean by its flag; the file is written by the
    // dialog's publishing save that follows.
    bean->saveConfig();
}

void NetworkParamWidget::slotEnableIot(int state)
{
    Iot2BeanNS::Iot2Bean *bean = FindIot2Bean();
    if (!bean)
        return;
    if (state != Qt::Unchecked) {
        // start is called only on the change from disabled, so a repeated checked signal does not
        // start the bean twice.
        if (!bean->isEnabled())
            bean->start();
        bean->setEnabled(true);
        return;
    }
    // Stopped by the accepted dialog's save, not here.
    bean->setEnabled(false);
}

void NetworkParamWidget::slotUpdateCntedLab()
{
    Iot2BeanNS::Iot2Bean *bean = FindIot2Bean();
    if (!bean)
        return;
    const bool enabled = bean->isEnabled();
    // A disabled bean is not asked for its status or its binding; iotStatusText returns its
    // not-started text before it would read them.
    pLabStatus->setText(iotStatusText(enabled, enabled ? bean->iotWorkStatus() : 0, enabled && bean->isBound()));
}
