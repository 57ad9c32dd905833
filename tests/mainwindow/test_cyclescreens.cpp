// The main screen after a detection, on the demo folder's simulated cameras
// (the cavity taught on an empty mould): the result display of an OK
// cavity check and the NG hold of a part left in the mould, in Chinese and
// English. With MOULD_SCREENSHOT_DIR set the pictures are written there for
// a person to look at (run under Xvfb at 1920 x 1080 for the panel's size).
#include "buildslowdown.h"
#include "mainwindowfixture.h"

#include "views/cammerwidget.h"
#include "mainwindow/dottomdockwidget.h"
#include "views/drawroiwidget.h"
#include "screentexts.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <optional>

namespace {

constexpr int kSetupTimeoutMs = 60000 * kBuildSlowdown;
constexpr int kWaitMs = 20000;
constexpr int kCavityPosition = 1;
// The simulated cameras alternate between the empty mould and the mould with
// a part at every snapshot; a few snapshots always reach both.
constexpr int kMaxSnapshots = 4;

class CycleScreenTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QProcess setup;
        setup.start(QDir(binDir()).filePath(QStringLiteral("mould-monitor-setup")), {QStringLiteral("--demo"), root()});
        ASSERT_TRUE(setup.waitForFinished(kSetupTimeoutMs));
        ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
    }

    // Snapshots of the cavity until `reached` holds after one.
    bool snapshotUntil(MoJuWizard &main, const std::function<bool()> &reached)
    {
        for (int i = 0; i < kMaxSnapshots; ++i) {
            const int shownBefore = main.cameras[0]->newFrames();
            main.SlotManualTrig(kCavityPosition);
            const auto taken = [&] { return main.cycleHere().manualTrigDetect == main.runLayout().positionCount; };
            if (!QTest::qWaitFor(taken, kWaitMs))
                return false;
            if (QTest::qWaitFor(reached, 0))
                return true;
            // The display ends before the next snapshot, so each is judged alone.
            if (!QTest::qWaitFor([&] { return main.cycleHere().screenMode == ScreenNormal; }, kWaitMs))
                return false;
            EXPECT_GT(main.cameras[0]->newFrames(), shownBefore);
        }
        return false;
    }

    void save(MoJuWizard &main, const QString &name)
    {
        const QString dir = qEnvironmentVariable("MOULD_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        const QString suffix = QLatin1String(Language == LangEnglish ? "en" : "zh");
        EXPECT_TRUE(main.grab().save(QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(name, suffix))));
    }
};

class CycleScreens : public CycleScreenTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        CycleScreenTest::SetUp();
        useLanguage(GetParam());
    }
};

TEST_P(CycleScreens, anOkCavityShowsItsResultAndALeftPartHoldsTheMachineOnTheTeachingPanel)
{
    ASSERT_NE(buildOnBoard(), nullptr);
    MoJuWizard &main = *window;
    ASSERT_TRUE(main.runLayout().simulation);
    main.setGeometry(QGuiApplication::primaryScreen()->geometry());
    main.showFullScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    ASSERT_TRUE(snapshotUntil(main, [&] {
        const CycleState &shown = main.cycleHere();
        return shown.screenMode == ScreenShowResult && !shown.lastVerdictNg;
    }));
    EXPECT_TRUE(main.cameras[0]->station().resultOk);
    EXPECT_FALSE(main.pDrawROIWidget->isVisible());
    save(main, QStringLiteral("cycle-ok"));

    ASSERT_TRUE(snapshotUntil(main, [&] { return main.cycleHere().screenMode == ScreenNgHold; }));
    EXPECT_TRUE(main.cycleHere().lastVerdictNg);
    EXPECT_EQ(main.cycleHere().runState, RunStopped);
    EXPECT_FALSE(main.cameras[0]->station().resultOk) << "the part is left in camera 1's mould";
    EXPECT_TRUE(main.pDrawROIWidget->isVisible()) << "the hold is answered on the teaching panel";
    EXPECT_FALSE(main.pWgtDottomDock->isVisible());
    save(main, QStringLiteral("cycle-ngheld"));
}

// The NG hold on the teaching panel, built in Chinese and then in English
// with the shipped translation file: no English text is left in Chinese,
// none is lost.
TEST_F(CycleScreenTest, theNgHoldScreensSpeakEnglishFromTheShippedTranslation)
{
    ScreenTexts texts[2];
    for (const int language : {LangSimplifiedChinese, LangEnglish}) {
        ASSERT_NE(showAgainIn(language), nullptr);
        MoJuWizard &main = *window;
        ASSERT_TRUE(snapshotUntil(main, [&] {
            const CycleState &shown = main.cycleHere();
            return shown.screenMode == ScreenShowResult && !shown.lastVerdictNg;
        }));
        ASSERT_TRUE(snapshotUntil(main, [&] { return main.cycleHere().screenMode == ScreenNgHold; }));
        collectTexts(&texts[language], QStringLiteral("ng hold"), &main);
        window.reset();
    }
    expectEnglishOnly(texts[LangEnglish]);
    expectNoneEmptied(texts[LangSimplifiedChinese], texts[LangEnglish]);
}

INSTANTIATE_TEST_SUITE_P(Languages, CycleScreens, ::testing::Values(int(LangSimplifiedChinese), int(LangEnglish)),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(info.param == LangEnglish ? "english" : "chinese");
                         });

}  // namespace
