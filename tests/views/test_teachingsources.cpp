// The teaching panel's picture sources as the operator meets them: an empty
// recent-NG ring, and the image browser beside the panel.
#include "teachingfixture.h"

#include "widgets/controls/combobox.h"
#include "views/imagepickform.h"
#include "base/texttable.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class TeachingSources : public TeachingTest
{
protected:
    ComboBox *combo(const char *name) const { return panel->findChild<ComboBox *>(QString::fromLatin1(name)); }

    QString noPictureWarning() const
    {
        // The warning is looked up through translate with the panel's context, so it matches what
        // the panel shows in the current language.
        return QStringLiteral("Warnbox: ") + QCoreApplication::translate("DrawROIWidget", "没有可添加为模板的图片");
    }
};

TEST_F(TeachingSources, AddingFromAnEmptyRecentNgRingAddsLogsAndPublishesNothing)
{
    makeViews(1);
    panel->InitTeaching();
    const int samplesBefore = view().station().templateSamples[0].count;
    combo("pComboChangeSource")->setCurrentIndex(SourceRecentNg);
    // Prompts from entering teaching are cleared, so only the prompts from adding are compared.
    prompts.clear();

    panel->SlotAddTemp();

    // One warning and nothing else: nothing is logged, published, counted or marked for
    // retraining, and no template file appears at slot 1.
    EXPECT_EQ(prompts, QStringList{noPictureWarning()});
    EXPECT_TRUE(teaching.records.isEmpty());
    EXPECT_TRUE(teaching.operations.isEmpty());
    EXPECT_EQ(view().station().templateSamples[0].count, samplesBefore);
    EXPECT_FALSE(panel->retrainPending[0]);
    EXPECT_FALSE(QFile::exists(templatePath(0, 0, 1)));
}

TEST_F(TeachingSources, AnEmptyRecentNgRingShowsNoPictureAndZeroOfZero)
{
    makeViews(1);
    // The view is sized to 64x48 so that grab gives a picture whose pixel (1, 1) can be read.
    view().resize(64, 48);
    panel->InitTeaching();
    // The last picture the view held: a bright template.
    view().displayFrame.setTo(200);
    combo("pComboChangeSource")->setCurrentIndex(SourceRecentNg);

    // The empty ring reports entry 0 of 0 entries.
    EXPECT_EQ(infos.last(), textRow(314).arg(textRow(263)).arg(0).arg(0));
    const QImage shown = view().grab().toImage();
    // A leftover frame would read grey 200 here.
    EXPECT_EQ(qGray(shown.pixel(1, 1)), 0) << "the old picture is not shown under the empty ring's line";

    // With a stored NG the picture is back.
    view().detectFrame.setTo(120);
    view().StoreRecentNg(0);
    // The source is chosen again so the panel re-reads the ring, which now holds one entry of one.
    panel->SlotChangeSource(SourceRecentNg);
    EXPECT_EQ(infos.last(), textRow(314).arg(textRow(263)).arg(1).arg(1));
    EXPECT_EQ(qGray(view().grab().toImage().pixel(1, 1)), 120);
}

class TeachingWithBrowser : public TeachingSources
{
protected:
    void SetUp() override
    {
        TeachingSources::SetUp();
        makeViews(2);
        browser = std::make_unique<ImagePickForm>(*gpSystemParam);
        connectImageBrowser(browser.get(), panel.get());
        // Camera 1 and camera 2 each have one NG picture of the product.
        for (int c = 0; c < 2; ++c) {
            const QString folder = teaching.alarmFolder(c, 0, false);
            QDir().mkpath(folder);
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(Qt::red);
            // The file names carry the camera number, so the browser's single row shows whose
            // folder is listed.
            picture.save(folder + QStringLiteral("/camera%1.jpg").arg(c + 1));
        }
        // Teaching starts only after the pictures exist.
        panel->InitTeaching();
    }

    void TearDown() override
    {
        // The browser, connected to the panel in SetUp, is destroyed before the base teardown
        // runs.
        browser.reset();
        TeachingSources::TearDown();
    }

    QAbstractButton *chosen(const char *groupName) const
    {
        for (QAbstractButton *b : browser->findChild<QButtonGroup *>(QString::fromLatin1(groupName))->buttons()) {
            // The chosen button is the one whose "choose" property is set; chosenId gives -1 when
            // no button has it.
            if (b->property("choose").toBool())
                return b;
        }
        return nullptr;
    }
    int chosenId(const char *groupName) const
    {
        QAbstractButton *b = chosen(groupName);
        return b ? b->group()->id(b) : -1;
    }

    std::unique_ptr<ImagePickForm> browser;
};

TEST_F(TeachingWithBrowser, TheBrowserAndThePanelAlwaysShowTheSameCameraAndSource)
{
    struct Step {
        const char *what;
        std::function<void()> act;
        int source;
        int camera;
        const char *listed;  // the browser's only row; empty for none
    };
    // The steps run in order on one panel and one browser, each starting from the state the
    // previous step left.
    const Step steps[] = {
        {"the panel's camera combo, then the browser's NG records",
         [&] {
             combo("pComboChangeCamera")->setCurrentIndex(1);
             browser->selectSource(SourceNgRecords);
         },
         SourceNgRecords, 1, "camera2.jpg"},
        {"all cameras in the browser on records: the last camera",
         [&] {
             // With two cameras, index 2 is all cameras. On records it resolves to the last
             // camera, index 1.
             browser->selectCamera(0);
             browser->selectCamera(2);
         },
         SourceNgRecords, 1, "camera2.jpg"},
        {"the panel's camera combo on records", [&] { combo("pComboChangeCamera")->setCurrentIndex(0); },
         SourceNgRecords, 0, "camera1.jpg"},
        {"the template chosen again in the panel after the browser's records",
         [&] { combo("pComboChangeSource")->setCurrentIndex(SourceTemplate); }, SourceTemplate, 0, ""},
        {"all cameras refused on the template",
         [&] { browser->selectCamera(2); }, SourceTemplate, 0, ""},
    };
    for (const Step &s : steps) {
        s.act();
        EXPECT_EQ(panel->imageSource(), s.source) << s.what;
        EXPECT_EQ(combo("pComboChangeSource")->currentIndex(), s.source) << s.what;
        EXPECT_EQ(chosenId("sourcegroup"), s.source) << s.what;
        EXPECT_EQ(host.state.shownCamera, s.camera) << s.what;
        EXPECT_EQ(combo("pComboChangeCamera")->currentIndex(), s.camera) << s.what;
        EXPECT_EQ(chosenId("cameragroup"), s.camera) << s.what;
        // The browser's list and recordName are compared only on NG records; listed is empty for
        // the other steps.
        if (s.source == SourceNgRecords) {
            EXPECT_EQ(browser->entries(), QStringList{QString::fromLatin1(s.listed)}) << s.what;
            EXPECT_EQ(panel->recordName + QStringLiteral(".jpg"), QString::fromLatin1(s.listed)) << s.what;
        }
    }
}

TEST_F(TeachingWithBrowser, ThePositionChosenInTheBrowserIsThePanelsPosition)
{
    // A position chosen in the browser reaches the panel, and a position chosen in the panel's
    // combo reaches the browser.
    browser->selectDetect(1);
    EXPECT_EQ(host.state.teachDetect, 1);
    EXPECT_EQ(combo("pComboChangeDetect")->currentIndex(), 1);
    combo("pComboChangeDetect")->setCurrentIndex(0);
    EXPECT_EQ(chosenId("detectgroup"), 0);
}

}  // namespace
