// Every settings page as the operator sees it, in Chinese
// and English. With MOULD_SCREENSHOT_DIR set the pictures are written there
// for a person to look at.
#include "settingsfixture.h"

#include "publish/communicatemanager.h"
#include "hostidentity.h"
#include "base/jobprogress.h"
#include "control/operationlog.h"
#include "widgets/dialogs/progressbox.h"
#include "settings/recordwidget.h"
#include "screentexts.h"
#include "settings/advanceparamwidget.h"
#include "widgets/controls/combobox.h"
#include "widgets/controls/edit.h"
#include "settings/systemparamwidget.h"
#include "widgets/sharedpixmaps.h"
#include "settings/systemparamdialog.h"
#include "base/texttable.h"
#include "widgets/dialogs/tipbox.h"
#include "updateserver.h"
#include "settings/versiondownloaddialog.h"
#include "widgets/dialogs/warnbox.h"
#include "settings/widgetchangecamera.h"
#include "widgets/widgetresources.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTableView>

#include <memory>
#include <optional>

namespace {

class SettingsScreenTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The widget resources and shared pixmaps are loaded after the base SetUp, and both are in
        // place before any test builds a page.
        initWidgetResources();
        loadSharedPixmaps();
    }

    void TearDown() override
    {
        // The live log is only opened by prepareSettings, so tests that never call it have nothing
        // to close here.
        if (live)
            live->close();
        live.reset();
        // host.manager points into the publishing manager, so it is cleared before that manager is
        // destroyed and no dangling pointer stays behind.
        host.manager = nullptr;
        publishing.reset();
        // Drops the fixed identity sources so that the test identity stays within this test.
        HostIdentity::setSourcesForTesting(std::nullopt);
        english.reset();
        // Language is global, so it is set back to Chinese after the English translation is
        // released, and later tests start in Chinese.
        Language = LangSimplifiedChinese;
        SettingsTest::TearDown();
    }

    // Sets the global language and holds a ShippedEnglish only while English is chosen, so
    // switching back to Chinese releases the translation.
    void useLanguage(int language)
    {
        Language = language;
        if (language == LangEnglish)
            english.emplace();
        else
            english.reset();
    }

    // Gives the language part of each screenshot name, for example settings-system-en.png or
    // settings-system-zh.png.
    static QString suffix() { return Language == LangEnglish ? QStringLiteral("en") : QStringLiteral("zh"); }

    // What the pages show: two delays, a two-colour machine, the device's
    // identity, the publishing link and an operation log with one record.
    void prepareSettings()
    {
        // The first delay of 25 is the value the system page shows as 2.5 seconds.
        edit().trigInDelay[0] = 25;
        edit().trigInDelay[1] = 30;
        edit().sysFunction = MachineTwoColour;
        // Fixed identity sources, so the pages show the same device identity wherever the test
        // runs.
        HostIdentity::setSourcesForTesting(HostIdentity::Sources{QStringLiteral("BFEBFBFF000906EA"),
                                                                 QStringLiteral("PM1234567")});
        publishing = std::make_unique<CommunicateManager>();
        publishing->init({QStringLiteral("pelmora/config.json"), QString()});
        // Points the host at the publishing manager; TearDown clears this pointer before the
        // manager is destroyed.
        host.manager = publishing.get();
        // Creates the log database, then writes one record through a separate log that is closed
        // again, so the records page has exactly one entry to show.
        ASSERT_TRUE(OperationLog::createDatabase());
        {
            OperationLog log;
            ASSERT_TRUE(log.append(QStringLiteral("09.15.00"), QStringLiteral("admin"), QStringLiteral("修改了系统参数")));
            log.close();
        }
        // Makes a RECORD directory and puts a copy of RECORD.db into it under a dated file name.
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("RECORD"))));
        QFile(path(QStringLiteral("RECORD.db"))).copy(path(QStringLiteral("RECORD/2024-05-01.db")));
        // Keeps one log open for the whole test; TearDown closes it.
        live = std::make_unique<OperationLog>();
        ASSERT_TRUE(live->open());
    }

    // Stored or entered data on the pages, and the language names, which
    // stay as they are in every language.
    static QList<const QWidget *> dataOf(const SystemParamDialog &dialog)
    {
        // Collects the widgets whose text is data rather than interface text: the language box,
        // the group box and name edit, and the records table. walkSettings hands this list to the
        // text walk as skipped.
        QList<const QWidget *> data;
        for (const QWidget *page : dialog.findChildren<QWidget *>()) {
            if (const auto *system = qobject_cast<const SystemParamWidget *>(page))
                data << system->languageBox();
            if (const auto *advanced = qobject_cast<const AdvanceParamWidget *>(page))
                data << advanced->groupBox() << advanced->groupNameEdit();
            if (const auto *records = qobject_cast<const RecordWidget *>(page))
                data << records->table();
        }
        return data;
    }

    static void keep(const QImage &image, const QString &name)
    {
        // Writes nothing unless MOULD_SCREENSHOT_DIR is set. A failed save is a non-fatal failure
        // that names the file.
        const QString dir = qEnvironmentVariable("MOULD_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(QDir(dir).filePath(name))) << qPrintable(name);
    }

    static QImage onBackdrop(QWidget &widget)
    {
        // The image is filled with the dark colour before the grab is drawn over it, so
        // transparent parts of the window show that colour in every picture.
        QImage image(widget.size(), QImage::Format_ARGB32);
        image.fill(QColor(QStringLiteral("#101418")));
        QPainter painter(&image);
        painter.drawPixmap(0, 0, widget.grab());
        return image;
    }

    // Every label and check box of the page shows its whole text.
    static void expectTextsFit(QWidget *page)
    {
        // Hidden and empty labels are skipped. Each line is measured on its own, because a label
        // with line breaks is only as wide as its longest line.
        for (const QLabel *label : page->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(page) || label->text().isEmpty())
                continue;
            // Splitting on runs of CR and LF means "\r\n" does not leave an empty line. Trimming
            // keeps leading and trailing spaces out of the measured width.
            for (const QString &line : label->text().split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
                // The line is compared with contentsRect, which is the label's width minus its
                // frame and margins.
                EXPECT_LE(label->fontMetrics().horizontalAdvance(line.trimmed()), label->contentsRect().width())
                    << qPrintable(line);
            }
        }
        // Check boxes are checked whether visible or not: the width the box asks for must not
        // exceed the width it was given.
        for (const QCheckBox *box : page->findChildren<QCheckBox *>())
            EXPECT_LE(box->sizeHint().width(), box->width()) << qPrintable(box->text());
    }

    // No control of the page is cut at the side of the column it stands
    // in: a text that widens one column squeezes its neighbour narrower than
    // the neighbour's controls.
    static void expectControlsInside(QWidget *page)
    {
        // Each visible child that is not a window is checked against its own parent. Children of
        // scroll areas and stacked widgets are not checked.
        for (const QWidget *w : page->findChildren<QWidget *>()) {
            const QWidget *parent = w->parentWidget();
            if (!w->isVisibleTo(page) || w->isWindow() || !parent || parent->inherits("QAbstractScrollArea")
                || parent->inherits("QStackedWidget"))
                continue;
            // right() is x + width - 1. In a parent 300 wide, a control at x 200 that is 100 wide
            // ends at 299 and passes; at 101 wide it ends at 300 and fails.
            EXPECT_TRUE(w->x() >= 0 && w->geometry().right() < parent->width())
                << w->metaObject()->className() << " \"" << w->property("text").toString().toStdString()
                << "\" from x " << w->x() << " to " << w->geometry().right() << " in a width of " << parent->width();
        }
    }

    // Every page of the settings dialog, then the camera order over it.
    void walkSettings(ScreenTexts *texts)
    {
        SystemParamDialog dialog;
        // The dialog is shown before anything is measured, so the grabs and geometries come from a
        // laid-out window.
        dialog.show();
        TextWalk walk;
        // The data widgets are left out of the collected texts, because they keep their text
        // whatever the language.
        walk.skipped = dataOf(dialog);
        QTabWidget *tabs = dialog.tabWidget();
        // File names in tab order, one for each of the dialog's six tabs.
        const char *const names[] = {"system", "camera", "io", "network", "advanced", "records"};
        for (int page = 0; page < tabs->count(); ++page) {
            // The tab is selected before the grab and the checks, so the picture and the
            // measurements belong to that page.
            tabs->setCurrentIndex(page);
            keep(onBackdrop(dialog), QStringLiteral("settings-%1-%2.png").arg(QLatin1String(names[page]), suffix()));
            expectTextsFit(tabs->widget(page));
            expectControlsInside(tabs->widget(page));
            collectTexts(texts, QStringLiteral("settings %1").arg(QLatin1String(names[page])), &dialog, walk);
        }

        // Three cameras are set before the order widget is built over the dialog.
        host.cameras = 3;
        WidgetChangeCamera order(&dialog);
        order.show();
        // The camera order is grabbed without the dark backdrop.
        keep(order.grab().toImage(), QStringLiteral("settings-cameraorder-%1.png").arg(suffix()));
        expectTextsFit(&order);
        collectTexts(texts, QStringLiteral("camera order"), &order);
    }

    // The version library with two products, one of ten packages.
    void walkVersionLibrary(UpdateServer &server, ScreenTexts *texts)
    {
        // Reads the library from the test server's listings; the dialog is built from what was
        // read.
        UpdateLibrary library(server.rootUrl());
        library.read();
        VersionDownloadDialog dialog(library);
        dialog.show();
        keep(onBackdrop(dialog), QStringLiteral("version-library-%1.png").arg(suffix()));
        // Only visible buttons are checked. The raw text width is compared with the whole button
        // width.
        for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
            if (button->isVisible()) {
                EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width())
                    << qPrintable(button->text());
            }
        }
        collectTexts(texts, QStringLiteral("version library"), &dialog);
    }

    static void serveLibrary(UpdateServer &server)
    {
        QStringList names;
        // The ten package names run from R83_2.0.13.tar.gz to R83_2.9.13.tar.gz.
        for (int i = 0; i < 10; ++i)
            names << QStringLiteral("R83_2.%1.13.tar.gz").arg(i);
        // Serves a listing tree: two products under /monitor/, each with an R83 folder. ProductA's
        // folder holds the ten packages and ProductB's holds one .rar file.
        server.put("/monitor/", UpdateServer::listing("/monitor/", {"ProductA/", "ProductB/"}));
        server.put("/monitor/ProductA/", UpdateServer::listing("/monitor/ProductA/", {"R83/"}));
        server.put("/monitor/ProductA/R83/", UpdateServer::listing("/monitor/ProductA/R83/", names));
        server.put("/monitor/ProductB/", UpdateServer::listing("/monitor/ProductB/", {"R83/"}));
        server.put("/monitor/ProductB/R83/", UpdateServer::listing("/monitor/ProductB/R83/", {"r83-beta.rar"}));
    }

    // The maintenance operations' own messages in the boxes that show them.
    void walkMaintenanceBoxes(ScreenTexts *texts)
    {
        // Each of the three warnings goes into its own Warnbox in the top row of the canvas.
        const QStringList warnings = {
            QCoreApplication::translate("ParamGroupActions", "参数组名称只能包含字母、数字、“_”、“-”和“.”，且不能以“.”开头！"),
            QCoreApplication::translate("ParamGroupActions", "参数组无法还原，参数未改变！"),
            QCoreApplication::translate("UsbActions", "不是更新包（.tar.gz、.tar.xz 或 .rar）！"),
        };
        // Four notices for the middle row. The second joins a table text, the data folder and a
        // count of three deleted files into one three-line message.
        const QStringList notices = {
            QCoreApplication::translate("UsbActions", "已替换等待安装的更新包，重启后恢复出厂设置"),
            textRow(147) + QLatin1Char('\n')
                + QCoreApplication::translate("UsbActions", "数据在U盘的文件夹：%1").arg("2026-12-12_09.41.07/bin-KZR")
                + QLatin1Char('\n')
                + QCoreApplication::translate("UsbActions", "有 %1 个文件在导出时已被程序删除，未导出（见日志）").arg(3),
            QCoreApplication::translate("VersionDownloadDialog", "下载成功\n重启后自动更新") + QLatin1Char('\n')
                + QCoreApplication::translate("VersionDownloadDialog", "已保存为 %1").arg("/root/bin-KZR/newupdate.tar.gz"),
            QCoreApplication::translate("UsbActions", "更新包已复制为 %1，重启后自动更新")
                .arg("/root/bin-KZR/newupdate.tar.gz"),
        };
        // While the export runs: a third of it copied; while the update
        // package is copied: a share not known.
        JobProgress progress;
        // 100 of a total of 300 is the third the comment above describes.
        progress.setTotal(300);
        progress.setDone(100);
        ProgressBox exporting(&progress);
        exporting.setText(QCoreApplication::translate("UsbActions", "正在导出数据，请稍候..."));
        exporting.show();
        // Waits two refresh periods so the export box has redrawn with the progress before it is
        // grabbed.
        QTest::qWait(ProgressBox::kRefreshMs * 2);
        JobProgress unknown;
        ProgressBox copying(&unknown);
        copying.setText(QCoreApplication::translate("UsbActions", "正在复制更新包，请稍候..."));
        copying.show();
        // The canvas has four 620-pixel columns, enough for the four notices, and three 440-pixel
        // rows: warnings at y 0, notices at y 440 and the two progress boxes at y 880.
        QImage image(4 * 620, 3 * 440, QImage::Format_ARGB32);
        image.fill(QColor(QStringLiteral("#101418")));
        QPainter painter(&image);
        for (int i = 0; i < warnings.size(); ++i) {
            Warnbox box;
            box.setText(warnings.at(i));
            box.show();
            painter.drawPixmap(i * 620, 0, box.grab());
            collectTexts(texts, QStringLiteral("warning %1").arg(i), &box);
        }
        for (int i = 0; i < notices.size(); ++i) {
            tipbox box(1);
            box.setText(notices.at(i));
            box.show();
            painter.drawPixmap(i * 620, 440, box.grab());
            collectTexts(texts, QStringLiteral("notice %1").arg(i), &box);
        }
        painter.drawPixmap(0, 880, exporting.grab());
        painter.drawPixmap(620, 880, copying.grab());
        collectTexts(texts, QStringLiteral("export progress"), &exporting);
        collectTexts(texts, QStringLiteral("copy progress"), &copying);
        // The painter is ended before the image is saved, so all drawing on it is complete.
        painter.end();
        keep(image, QStringLiteral("maintenance-boxes-%1.png").arg(suffix()));
    }

    // Engaged only while the language is English.
    std::optional<ShippedEnglish> english;
    std::unique_ptr<CommunicateManager> publishing;
    std::unique_ptr<OperationLog> live;
};

// Runs each test once for every language in the instantiation below.
class SettingsScreens : public SettingsScreenTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        SettingsScreenTest::SetUp();
        // Each test builds its pages in the language given by its parameter.
        useLanguage(GetParam());
    }
};

TEST_P(SettingsScreens, EveryPageShowsItsWholeTexts)
{
    // The settings walk needs the prepared values, identity, publishing link and log. The other
    // two walks do not use them.
    prepareSettings();
    ScreenTexts texts;
    walkSettings(&texts);
}

TEST_P(SettingsScreens, TheVersionLibraryShowsWholePackageNames)
{
    UpdateServer server;
    // The library can only be read from a server that has started, so the test stops here if
    // starting fails.
    ASSERT_TRUE(server.start());
    serveLibrary(server);
    ScreenTexts texts;
    walkVersionLibrary(server, &texts);
}

TEST_P(SettingsScreens, MaintenanceMessagesInTheirBoxes)
{
    ScreenTexts texts;
    walkMaintenanceBoxes(&texts);
}

// Every page, the camera order, the version library and the maintenance
// boxes, built in Chinese and then in English with the shipped translation
// file: no English text is left in Chinese, none is lost.
TEST_F(SettingsScreenTest, TheSettingsSpeakEnglishFromTheShippedTranslation)
{
    // The settings and the server are prepared once, and both languages are walked over the same
    // data.
    prepareSettings();
    UpdateServer server;
    ASSERT_TRUE(server.start());
    serveLibrary(server);
    // One text collection per language, each filled by the same three walks.
    ScreenTexts texts[2];
    for (const int language : {LangSimplifiedChinese, LangEnglish}) {
        useLanguage(language);
        walkSettings(&texts[language]);
        walkVersionLibrary(server, &texts[language]);
        walkMaintenanceBoxes(&texts[language]);
    }
    // The English texts are checked on their own first, then compared with the Chinese ones entry
    // by entry.
    expectEnglishOnly(texts[LangEnglish]);
    expectNoneEmptied(texts[LangSimplifiedChinese], texts[LangEnglish]);
}

// Names the instances Chinese and English instead of by their numbers.
INSTANTIATE_TEST_SUITE_P(Languages, SettingsScreens, ::testing::Values(int(LangSimplifiedChinese), int(LangEnglish)),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == LangEnglish ? std::string("English") : std::string("Chinese");
                         });

}  // namespace
