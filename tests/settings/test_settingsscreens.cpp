// Every settings page as the operator sees it, in Chinese
// and English. With MOULD_SCREENSHOT_DIR set the pictures are written there
// for a person to look at.
#include "settingsfixture.h"

#include "communicatemanager.h"
#include "hostidentity.h"
#include "jobprogress.h"
#include "operationlog.h"
#include "progressbox.h"
#include "sharedpixmaps.h"
#include "systemparamdialog.h"
#include "texttable.h"
#include "tipbox.h"
#include "updateserver.h"
#include "versiondownloaddialog.h"
#include "warnbox.h"
#include "widgetchangecamera.h"
#include "widgetresources.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTabWidget>
#include <QTranslator>

namespace {

// The English of the pages' own texts, as the program's translation file
// will carry them.
class SettingsEnglish : public QTranslator
{
public:
    QString translate(const char *, const char *source, const char *, int) const override
    {
        static const QHash<QString, QString> english = {
            {QStringLiteral("参数设置"), QStringLiteral("Settings")},
            {QStringLiteral("确定"), QStringLiteral("OK")},
            {QStringLiteral("系统参数"), QStringLiteral("System")},
            {QStringLiteral("相机参数"), QStringLiteral("Camera")},
            {QStringLiteral("输入输出"), QStringLiteral("In/Out")},
            {QStringLiteral("网络设置"), QStringLiteral("Network")},
            {QStringLiteral("高级参数"), QStringLiteral("Advanced")},
            {QStringLiteral("操作记录"), QStringLiteral("Records")},
            {QStringLiteral("秒"), QStringLiteral("S")},
            {QStringLiteral("成品延時"), QStringLiteral("Prod D")},
            {QStringLiteral("模腔延时"), QStringLiteral("Mold D")},
            {QStringLiteral("一次延时"), QStringLiteral("Delay 1")},
            {QStringLiteral("二次延时"), QStringLiteral("Delay 2")},
            {QStringLiteral("模腔重检"), QStringLiteral("Recheck")},
            {QStringLiteral("过滤尺寸"), QStringLiteral("Filter")},
            {QStringLiteral("报警面积"), QStringLiteral("Area")},
            {QStringLiteral("延时参数"), QStringLiteral("Delay")},
            {QStringLiteral("NG时自动重检次数"), QStringLiteral("Automatic re-checks on NG")},
            {QStringLiteral("功能设置"), QStringLiteral("Functions")},
            {QStringLiteral("参数开关"), QStringLiteral("Switches")},
            {QStringLiteral("启用成品检测"), QStringLiteral("Enable detection prod")},
            {QStringLiteral("半自动"), QStringLiteral("Semiauto")},
            {QStringLiteral("运动矫正"), QStringLiteral("Motion correction")},
            {QStringLiteral("模腔参数同步成品参数"), QStringLiteral("Two same parameters")},
            {QStringLiteral("启用密码保护"), QStringLiteral("Enable password")},
            {QStringLiteral("模板自动更新"), QStringLiteral("Template auto update")},
            {QStringLiteral("参数管理"), QStringLiteral("Management")},
            {QStringLiteral("计数清零"), QStringLiteral("Counters")},
            {QStringLiteral("清零"), QStringLiteral("Clear")},
            {QStringLiteral("系统语言"), QStringLiteral("Language")},
            {QStringLiteral("电源管理"), QStringLiteral("Power")},
            {QStringLiteral("关闭电源"), QStringLiteral("Power off")},
            {QStringLiteral("报警时长"), QStringLiteral("Alarm T")},
            {QStringLiteral("检测信号分离"), QStringLiteral("Separate detection signals")},
            {QStringLiteral("温度检测报警不停机"), QStringLiteral("Temperature alarm without stop")},
            {QStringLiteral("参数调整"), QStringLiteral("Adjustment")},
            {QStringLiteral("系统功能"), QStringLiteral("Machine")},
            {QStringLiteral("  标准"), QStringLiteral("  Standard")},
            {QStringLiteral(" 双色机"), QStringLiteral(" Two-colour")},
            {QStringLiteral(" 转盘机"), QStringLiteral(" Rotary")},
            {QStringLiteral("通讯端口"), QStringLiteral("IO port")},
            // camera page
            {QStringLiteral("启用"), QStringLiteral("Enable")},
            {QStringLiteral("排序"), QStringLiteral("Order")},
            {QStringLiteral("相机排序"), QStringLiteral("Camera order")},
            {QStringLiteral("%1 号相机"), QStringLiteral("Camera %1")},
            {QStringLiteral("曝光时间"), QStringLiteral("Exposure")},
            {QStringLiteral("增益调节"), QStringLiteral("Gain")},
            {QStringLiteral("清晰度"), QStringLiteral("Sharp")},
            {QStringLiteral("真实度"), QStringLiteral("Contrast")},
            {QStringLiteral("发射率"), QStringLiteral("Emissivity")},
            {QStringLiteral("反射温度"), QStringLiteral("Reflected")},
            {QStringLiteral("大气温度"), QStringLiteral("Ambient")},
            {QStringLiteral("温度范围"), QStringLiteral("Range")},
            {QStringLiteral("目标距离"), QStringLiteral("Distance")},
            {QStringLiteral("水平镜像"), QStringLiteral("Mirror horizontally")},
            {QStringLiteral("垂直镜像"), QStringLiteral("Mirror vertically")},
            {QStringLiteral("连续采集定时检测"), QStringLiteral("Continuous capture")},
            // network page
            {QStringLiteral("IOT服务"), QStringLiteral("IoT service")},
            {QStringLiteral("API服务"), QStringLiteral("API service")},
            {QStringLiteral("启用IOT服务"), QStringLiteral("Enable the IoT service")},
            {QStringLiteral("不上传图片"), QStringLiteral("No pictures")},
            {QStringLiteral("上传NG图"), QStringLiteral("NG pictures")},
            {QStringLiteral("未连接"), QStringLiteral("Not connected")},
            {QStringLiteral("开启IOT模块"), QStringLiteral("IoT module")},
            {QStringLiteral("设置"), QStringLiteral("Settings")},
            {QStringLiteral("设备名称"), QStringLiteral("Device name")},
            {QStringLiteral("连接状态"), QStringLiteral("Connection")},
            {QStringLiteral("设备二维码"), QStringLiteral("Device QR code")},
            {QStringLiteral("未启动"), QStringLiteral("Not started")},
            {QStringLiteral("启动失败"), QStringLiteral("Start failed")},
            {QStringLiteral("设备离线"), QStringLiteral("Device offline")},
            {QStringLiteral("连接成功"), QStringLiteral("Connected")},
            {QStringLiteral(", 已经绑定"), QStringLiteral(", bound")},
            {QStringLiteral(", 未绑定"), QStringLiteral(", not bound")},
            // advanced page
            {QStringLiteral("参数组"), QStringLiteral("Parameter groups")},
            {QStringLiteral("参数编辑"), QStringLiteral("Parameters")},
            {QStringLiteral("图像放大缩小"), QStringLiteral("Image zoom")},
            {QStringLiteral("新密码"), QStringLiteral("New PWD")},
            {QStringLiteral("确认密码"), QStringLiteral("Confirm")},
            {QStringLiteral("参数组名称只能包含字母、数字、“_”、“-”和“.”，且不能以“.”开头！"),
             QStringLiteral("A group name holds letters, digits, \"_\", \"-\" and \".\" only, and does not begin with \".\"!")},
            {QStringLiteral("参数组无法还原，参数未改变！"),
             QStringLiteral("The parameter group cannot be restored; the parameters are unchanged!")},
            {QStringLiteral("不是更新包（.tar.gz、.tar.xz 或 .rar）！"),
             QStringLiteral("Not an update package (.tar.gz, .tar.xz or .rar)!")},
            {QStringLiteral("已替换等待安装的更新包，重启后恢复出厂设置"),
             QStringLiteral("The waiting update package was replaced; the factory set is restored at the next start")},
            {QStringLiteral("正在导出数据，请稍候..."), QStringLiteral("Exporting the data, please wait...")},
            {QStringLiteral("数据在U盘的文件夹：%1"), QStringLiteral("On the USB disk in the folder %1")},
            {QStringLiteral("有 %1 个文件在导出时已被程序删除，未导出（见日志）"),
             QStringLiteral("%1 files were removed by the program during the export and are not exported (see the log)")},
            {QStringLiteral("正在复制更新包，请稍候..."), QStringLiteral("Copying the update package, please wait...")},
            {QStringLiteral("更新包已复制为 %1，重启后自动更新"),
             QStringLiteral("The update package was copied as %1 and is installed at the next start")},
            {QStringLiteral("已保存为 %1"), QStringLiteral("Saved as %1")},
        };
        return english.value(QString::fromUtf8(source));
    }
    bool isEmpty() const override { return false; }
};

class SettingsScreens : public SettingsTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        Language = GetParam();
        if (Language == LangEnglish)
            QCoreApplication::installTranslator(&english);
        initWidgetResources();
        loadSharedPixmaps();
    }

    void TearDown() override
    {
        QCoreApplication::removeTranslator(&english);
        SettingsTest::TearDown();
    }

    static void keep(const QImage &image, const QString &name)
    {
        const QString dir = qEnvironmentVariable("MOULD_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(QDir(dir).filePath(name))) << qPrintable(name);
    }

    // Every label and check box of the page shows its whole text.
    static void expectTextsFit(QWidget *page)
    {
        for (const QLabel *label : page->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(page) || label->text().isEmpty())
                continue;
            for (const QString &line : label->text().split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
                EXPECT_LE(label->fontMetrics().horizontalAdvance(line.trimmed()), label->contentsRect().width())
                    << qPrintable(line);
            }
        }
        for (const QCheckBox *box : page->findChildren<QCheckBox *>())
            EXPECT_LE(box->sizeHint().width(), box->width()) << qPrintable(box->text());
    }

    SettingsEnglish english;
};

TEST_P(SettingsScreens, EveryPageShowsItsWholeTexts)
{
    edit().trigInDelay[0] = 25;
    edit().trigInDelay[1] = 30;
    edit().sysFunction = MachineTwoColour;
    HostIdentity::setSourcesForTesting(HostIdentity::Sources{QStringLiteral("BFEBFBFF000906EA"),
                                                             QStringLiteral("PM1234567")});
    CommunicateManager publishing;
    publishing.init({QStringLiteral("pelmora/config.json"), QString()});
    host.manager = &publishing;
    ASSERT_TRUE(OperationLog::createDatabase());
    {
        OperationLog log;
        ASSERT_TRUE(log.append(QStringLiteral("09.15.00"), QStringLiteral("admin"), QStringLiteral("修改了系统参数")));
        log.close();
    }
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("RECORD"))));
    QFile(path(QStringLiteral("RECORD.db"))).copy(path(QStringLiteral("RECORD/2024-05-01.db")));
    OperationLog live;
    ASSERT_TRUE(live.open());

    {
        SystemParamDialog dialog;
        dialog.show();
        QTabWidget *tabs = dialog.tabWidget();
        const QString language = Language == LangEnglish ? QStringLiteral("en") : QStringLiteral("zh");
        const char *const names[] = {"system", "camera", "io", "network", "advanced", "records"};
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            QImage image(dialog.size(), QImage::Format_ARGB32);
            image.fill(QColor(QStringLiteral("#101418")));
            QPainter painter(&image);
            painter.drawPixmap(0, 0, dialog.grab());
            painter.end();
            keep(image, QStringLiteral("settings-%1-%2.png").arg(QLatin1String(names[page]), language));
            expectTextsFit(tabs->widget(page));
        }

        host.cameras = 3;
        WidgetChangeCamera order(&dialog);
        order.show();
        keep(order.grab().toImage(), QStringLiteral("settings-cameraorder-%1.png").arg(language));
        expectTextsFit(&order);
    }
    live.close();
    host.manager = nullptr;
    HostIdentity::setSourcesForTesting(std::nullopt);
}

TEST_P(SettingsScreens, TheVersionLibraryShowsWholePackageNames)
{
    UpdateServer server;
    ASSERT_TRUE(server.start());
    QStringList names;
    for (int i = 0; i < 10; ++i)
        names << QStringLiteral("R83_2.%1.13.tar.gz").arg(i);
    server.put("/monitor/", UpdateServer::listing("/monitor/", {"ProductA/", "ProductB/"}));
    server.put("/monitor/ProductA/", UpdateServer::listing("/monitor/ProductA/", {"R83/"}));
    server.put("/monitor/ProductA/R83/", UpdateServer::listing("/monitor/ProductA/R83/", names));
    server.put("/monitor/ProductB/", UpdateServer::listing("/monitor/ProductB/", {"R83/"}));
    server.put("/monitor/ProductB/R83/", UpdateServer::listing("/monitor/ProductB/R83/", {"r83-beta.rar"}));
    UpdateLibrary library(server.rootUrl());
    library.read();
    VersionDownloadDialog dialog(library);
    dialog.show();
    QImage image(dialog.size(), QImage::Format_ARGB32);
    image.fill(QColor(QStringLiteral("#101418")));
    QPainter painter(&image);
    painter.drawPixmap(0, 0, dialog.grab());
    painter.end();
    keep(image, QStringLiteral("version-library-%1.png").arg(Language == LangEnglish ? "en" : "zh"));
    for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
        if (button->isVisible()) {
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width())
                << qPrintable(button->text());
        }
    }
}

// The maintenance operations' own messages in the boxes that show them.
TEST_P(SettingsScreens, MaintenanceMessagesInTheirBoxes)
{
    const QStringList warnings = {
        QCoreApplication::translate("ParamGroupActions", "参数组名称只能包含字母、数字、“_”、“-”和“.”，且不能以“.”开头！"),
        QCoreApplication::translate("ParamGroupActions", "参数组无法还原，参数未改变！"),
        QCoreApplication::translate("UsbActions", "不是更新包（.tar.gz、.tar.xz 或 .rar）！"),
    };
    const QStringList notices = {
        QCoreApplication::translate("UsbActions", "已替换等待安装的更新包，重启后恢复出厂设置"),
        textRow(147) + QLatin1Char('\n')
            + QCoreApplication::translate("UsbActions", "数据在U盘的文件夹：%1").arg("2026-12-12_09.41.07/bin-KZR")
            + QLatin1Char('\n')
            + QCoreApplication::translate("UsbActions", "有 %1 个文件在导出时已被程序删除，未导出（见日志）").arg(3),
        QStringLiteral("下载成功\n重启后自动更新\n")
            + QCoreApplication::translate("VersionDownloadDialog", "已保存为 %1").arg("/root/bin-KZR/newupdate.tar.gz"),
        QCoreApplication::translate("UsbActions", "更新包已复制为 %1，重启后自动更新").arg("/root/bin-KZR/newupdate.tar.gz"),
    };
    // While the export runs: a third of it copied.
    JobProgress progress;
    progress.setTotal(300);
    progress.setDone(100);
    ProgressBox exporting(&progress);
    exporting.setText(QCoreApplication::translate("UsbActions", "正在导出数据，请稍候..."));
    exporting.show();
    QTest::qWait(ProgressBox::kRefreshMs * 2);
    JobProgress unknown;
    ProgressBox copying(&unknown);
    copying.setText(QCoreApplication::translate("UsbActions", "正在复制更新包，请稍候..."));
    copying.show();
    QImage image(4 * 620, 3 * 440, QImage::Format_ARGB32);
    image.fill(QColor(QStringLiteral("#101418")));
    QPainter painter(&image);
    for (int i = 0; i < warnings.size(); ++i) {
        Warnbox box;
        box.setText(warnings.at(i));
        box.show();
        painter.drawPixmap(i * 620, 0, box.grab());
    }
    for (int i = 0; i < notices.size(); ++i) {
        tipbox box(1);
        box.setText(notices.at(i));
        box.show();
        painter.drawPixmap(i * 620, 440, box.grab());
    }
    painter.drawPixmap(0, 880, exporting.grab());
    painter.drawPixmap(620, 880, copying.grab());
    painter.end();
    keep(image, QStringLiteral("maintenance-boxes-%1.png").arg(Language == LangEnglish ? "en" : "zh"));
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsScreens, ::testing::Values(int(LangSimplifiedChinese), int(LangEnglish)),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == LangEnglish ? std::string("English") : std::string("Chinese");
                         });

}  // namespace
