// A run on input it cannot vouch for: frames of the wrong geometry, models
// without a usable template, stored values outside their panel's range,
// thermal replies that are no number, and failures inside a tool. None of
// them may ever give an OK, crash or end the program.
#include "detection/engine/detectengine.h"

#include "enginerig.h"
#include "enginetestframes.h"
#include "messagecapture.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace {

constexpr int kT = EngineRig::kPosition;
const cv::Size kFrame(160, 120);
const cv::Rect kDefectArea(20, 20, 60, 50);
constexpr int kFlatGrey = 70;
constexpr int kWhite = 250;

// The defect area is made flat grey, so any defect painted there stands out against an even
// ground.
cv::Mat templateFrame()
{
    cv::Mat frame = syntheticScene(kFrame, 5);
    frame(kDefectArea).setTo(kFlatGrey);
    return frame;
}

// A 30 x 30 white defect inside the defect area.
cv::Mat withDefect(const cv::Mat &frame)
{
    cv::Mat out = frame.clone();
    // The 30 x 30 square (35..65, 30..60) lies inside kDefectArea (20..80, 20..70).
    out(cv::Rect(35, 30, 30, 30)).setTo(kWhite);
    return out;
}

// The record a failed run leaves for this camera and position. -4 is expected for a frame of the
// wrong geometry, -2 for a model with no usable template.
QString runError(int code)
{
    return QStringLiteral("REG RUN ERROR = %1, %2, %3").arg(EngineRig::kCamera).arg(kT).arg(code);
}

using Step = std::function<void(EngineRig &)>;
// Stands for a step a case does not need.
const Step nothing = [](EngineRig &) {};

TEST(UninspectableFrame, RawFrameOfTheWrongGeometryMakesTheCameraNgWithARecordAndItsNgRow)
{
    struct Case {
        const char *what;
        bool colour;
        cv::Mat raw;
        int motionCorrection;
    };
    const Case cases[] = {
        {"empty frame", false, cv::Mat(), -1},
        {"smaller frame", false, cv::Mat(60, 80, CV_8UC1, cv::Scalar(0)), -1},
        {"rows and columns swapped", false, cv::Mat(160, 120, CV_8UC1, cv::Scalar(0)), -1},
        {"three channels", false, cv::Mat(kFrame, CV_8UC3, cv::Scalar(0, 0, 0)), -1},
        {"16-bit pixels", false, cv::Mat(kFrame, CV_16UC1, cv::Scalar(0)), -1},
        {"with target location on", false, cv::Mat(60, 80, CV_8UC1, cv::Scalar(0)), 0},
        {"grey frame from a colour camera", true, cv::Mat(kFrame, CV_8UC1, cv::Scalar(0)), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EngineRig rig(kFrame, c.colour);
        rig.settings.motionCorrection = c.motionCorrection;
        // Tools that pass a black frame.
        rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(10, 70, 60, 40), 0, kWhite, 0);
        rig.addRoi(kT, ToolSpot, cv::Rect(90, 10, 60, 40), 200 | (255 << 8), 0, 0);
        // A colour rig gets no template, so its case meets a grey frame with no model behind it.
        if (!c.colour)
            rig.setTemplates(kT, {templateFrame()});
        rig.build();

        // The bad frame goes straight into the raw frame, then each step of a cycle runs by hand.
        rig.view->rawFrame = c.raw;
        rig.engine->alignAngle(kT);
        rig.engine->locateTarget(kT);
        rig.run(kT);

        EXPECT_FALSE(rig.view->resultOk);
        EXPECT_FALSE(rig.view->visualOk);
        EXPECT_EQ(rig.host.records, QStringList{runError(-4)});
        // Calls from the first entry on must be exactly that entry and its row; anything before is
        // the record.
        EXPECT_EQ(rig.host.calls.mid(rig.host.calls.indexOf("entry 0;1")), QStringList({"entry 0;1", "row"}));
        EXPECT_TRUE(rig.host.entries.value(0).results.isEmpty()) << "nothing was judged";
        // The NG row, so the statistics count the cycle NG as the counters do.
        ASSERT_EQ(rig.host.rounds.size(), 1);
        EXPECT_EQ(rig.host.rounds[0].result, 0);
        // Both ROIs are NG in the row, each with an empty detail.
        EXPECT_EQ(rig.host.rounds[0].roiResults, QList<int>({0, 0}));
        EXPECT_EQ(rig.host.rounds[0].roiDetails, QList<RoiDetailRow>({RoiDetailRow(), RoiDetailRow()}))
            << "no measured value";
        EXPECT_FALSE(rig.view->roiOk[kT][0]);
        EXPECT_FALSE(rig.view->roiOk[kT][1]);
    }
}

TEST(UninspectableFrame, TheNextGoodFrameIsInspectedAgain)
{
    EngineRig rig(kFrame);
    rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(10, 70, 60, 40), 0, kWhite, 0);
    rig.setTemplates(kT, {templateFrame()});
    rig.build();
    rig.view->rawFrame = cv::Mat();
    rig.engine->alignAngle(kT);
    rig.engine->locateTarget(kT);
    rig.run(kT);
    ASSERT_FALSE(rig.view->resultOk);

    rig.detect(templateFrame());
    EXPECT_TRUE(rig.view->resultOk);
    EXPECT_TRUE(rig.view->roiOk[kT][0]);
    // The good frame adds no second record, and its row reads OK.
    EXPECT_EQ(rig.host.records.size(), 1);
    ASSERT_EQ(rig.host.rounds.size(), 2);
    EXPECT_EQ(rig.host.rounds[0].result, 0);
    EXPECT_EQ(rig.host.rounds[1].result, 1);
}

TEST(UninspectableFrame, DetectFrameOfTheWrongGeometryIsRecordedToo)
{
    EngineRig rig(kFrame);
    rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(10, 10, 30, 30), 0, kWhite, 0);
    rig.build();
    // Set after build, so only the detect frame is wrong while the raw frame is as the rig made
    // it.
    rig.view->detectFrame = cv::Mat::zeros(60, 80, CV_8UC1);
    rig.run(kT);
    EXPECT_FALSE(rig.view->resultOk);
    // The record comes first, then the entry and row the other NG cycles give.
    EXPECT_EQ(rig.host.calls, QStringList({"record " + runError(-4), "entry 0;1", "row"}));
}

// A model ROI whose templates cannot be used is "not trained" (code -2): the
// camera is NG with its record, even on a frame equal to the template.
TEST(UnusableModel, ModelRoiWithoutAUsableTemplateIsTheNotTrainedErrorOfTheRun)
{
    const cv::Mat good = templateFrame();
    cv::Mat colour;
    cv::cvtColor(good, colour, cv::COLOR_GRAY2BGR);
    cv::Mat small;
    cv::resize(good, small, cv::Size(80, 60));
    struct Case {
        const char *what;
        int tool;
        int diffFactor;
        std::vector<cv::Mat> templates;
        Step afterBuild;
        const char *logged;  // part of the training log line, or nothing
    };
    const Case cases[] = {
        {"template of another size", ToolDefect, 2, {small}, nothing, "80x60"},
        {"template of another type", ToolDefect, 2, {colour}, nothing, "3 channels"},
        {"best-sample mode, template of another size", ToolDefect, DefectModel::kBestSampleFactor, {small},
         nothing, "80x60"},
        {"best-sample mode, template of another type", ToolDefect, DefectModel::kBestSampleFactor, {colour},
         nothing, "3 channels"},
        {"no template at all", ToolDefect, 2, {}, nothing, "no usable template"},
        {"only sample not present", ToolDefect, 0, {good},
         [](EngineRig &rig) {
             // Marks the only sample absent, then retrains, so the model loses its template after
             // a good build.
             rig.view->templateSamples[kT].present = {false};
             rig.engine->trainRoiModels(kT);
         },
         "no usable template"},
        {"ROI reshaped after training", ToolDefect, 2, {good},
         [](EngineRig &rig) {
             // Reshapes the ROI after training with a mask that fits the new size; no training log
             // line is expected for it.
             rig.record->roiShapes[kT][0]->bounds = QRect(20, 20, 40, 40);
             rig.view->roiMasks[kT][0] = cv::Mat(40, 40, CV_8UC1, cv::Scalar(255));
         },
         nullptr},
        {"similarity without a usable template", ToolSimilarity, 2, {small}, nothing, "80x60"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EngineRig rig(kFrame);
        rig.settings.diffFactor = c.diffFactor;
        // toolParam 3 and lower limit 10, as in the other model tests.
        rig.addRoi(kT, c.tool, kDefectArea, 3, 10, 0);  // similarity: a minimum score of 10
        rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(100, 70, 50, 40), 0, kWhite, 0);
        rig.setTemplates(kT, c.templates);
        MessageCapture log;
        rig.build();
        c.afterBuild(rig);
        // Only cases that name a log text check the log.
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << log.all().join("\n").toStdString();
        }

        // Both a frame equal to the template and a defective one must be NG, since no model can
        // judge them.
        for (const cv::Mat &live : {good, withDefect(good)}) {
            // Cleared per frame, so each frame's record and row are counted alone.
            rig.host.records.clear();
            rig.host.rounds.clear();
            rig.detect(live);
            EXPECT_FALSE(rig.view->resultOk);
            EXPECT_EQ(rig.host.records, QStringList{runError(-2)});
            ASSERT_EQ(rig.host.rounds.size(), 1);
            // The ROI with no model is 0, while the white-spot ROI was still judged and passed.
            EXPECT_EQ(rig.host.rounds[0].roiResults, QList<int>({0, 1}))
                << "the ROI without a model is NG in the row, the white-spot ROI was judged";
        }
    }
}

TEST(UnusableModel, TrainingNamesEverySkippedSampleAndWhy)
{
    EngineRig rig(kFrame);
    rig.addRoi(kT, ToolDefect, kDefectArea, 3, 10, 0);
    const cv::Mat good = templateFrame();
    // Samples 1 and 2 have the wrong size and the wrong depth; samples 0 and 3 are good.
    rig.setTemplates(kT, {good, cv::Mat(60, 80, CV_8UC1, cv::Scalar(0)), cv::Mat::zeros(kFrame, CV_16UC1), good});
    MessageCapture log;
    rig.build();
    const QStringList warnings = log.ofType(QtWarningMsg).filter("skipped");
    ASSERT_EQ(warnings.size(), 2) << log.all().join("\n").toStdString();
    // Warnings come in sample order, each naming the sample and its fault.
    EXPECT_TRUE(warnings[0].contains("sample 1") && warnings[0].contains("80x60")) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[1].contains("sample 2") && warnings[1].contains("16-bit")) << warnings[1].toStdString();

    // The two good samples still train the model.
    rig.detect(good);
    EXPECT_TRUE(rig.view->resultOk);
    rig.detect(withDefect(good));
    EXPECT_FALSE(rig.view->resultOk);
    // Skipped samples do not make a run error.
    EXPECT_TRUE(rig.host.records.isEmpty());
}

// A template set that holds only the white centre block a camera gets when
// no template file exists is a template like any other.
TEST(UnusableModel, OnlyTheStandInCentreBlockStillTrainsTheModels)
{
    cv::Mat block = cv::Mat::zeros(kFrame, CV_8UC1);
    const int w = kFrame.width, h = kFrame.height;
    // With w = 160 and h = 120 the block is (40, 30, 120 - 40 + 1, 90 - 30 + 1), that is (40, 30,
    // 81, 61).
    block(cv::Rect(w / 4, h / 4, 3 * (w / 4) - w / 4 + 1, 3 * (h / 4) - h / 4 + 1)).setTo(255);
    EngineRig rig(kFrame);
    // Both ROIs cover the whole block.
    rig.addRoi(kT, ToolDefect, cv::Rect(10, 10, 140, 100), 3, 10, 0);
    rig.addRoi(kT, ToolSimilarity, cv::Rect(10, 10, 140, 100), 0, 90, 0);
    rig.setTemplates(kT, {block});
    MessageCapture log;
    rig.build();
    // No template warning: the block is taken like any template.
    EXPECT_TRUE(log.ofType(QtWarningMsg).filter("template").isEmpty()) << log.all().join("\n").toStdString();

    rig.detect(block);
    EXPECT_TRUE(rig.view->resultOk);
    EXPECT_TRUE(rig.host.records.isEmpty());
    cv::Mat spoilt = block.clone();
    // A grey square in the black ground outside the block; the defect ROI finds it with no run
    // error.
    spoilt(cv::Rect(15, 15, 12, 12)).setTo(128);
    rig.detect(spoilt);
    EXPECT_FALSE(rig.view->roiOk[kT][0]);
    EXPECT_TRUE(rig.host.records.isEmpty());
}

// Sizes and counts from a stored row are held to what their panel offers;
// the stored value is logged when the position is trained.
TEST(StoredValues, SizesOutsideThePanelsRangeAreClampedAndLogged)
{
    struct Case {
        const char *what;
        Step spoil;
        const char *logged;
    };
    const Case cases[] = {
        {"defect filter size 65280",
         [](EngineRig &rig) {
             rig.settings.showAlgoDetail = 1;
             // toolParam 65280 is far past what the defect panel offers.
             rig.record->toolParam[kT][0] = 65280;
             rig.record->upperLimit[kT][0] = 10;
         },
         "65280"},
        {"global filter size 1000", [](EngineRig &rig) { rig.settings.filterSize = 1000; }, "1000"},
        {"white-spot count size 65280", [](EngineRig &rig) { rig.record->toolParam[kT][1] = 65280; }, "65280"},
        {"minimum spot 5000", [](EngineRig &rig) { rig.settings.minSpot = 5000; }, "5000"},
        {"defect tolerance -300", [](EngineRig &rig) { rig.record->lowerLimit[kT][0] = -300; }, "-300"},
        {"defect tolerance below the int limit",
         [](EngineRig &rig) { rig.record->lowerLimit[kT][0] = std::numeric_limits<int>::min(); }, "-2147483648"},
        {"difference factor 65280", [](EngineRig &rig) { rig.settings.diffFactor = 65280; }, "65280"},
        {"search margin near the int limit",
         [](EngineRig &rig) {
             rig.settings.motionCorrection = 0;
             rig.settings.maxOffset = std::numeric_limits<int>::max();
         },
         "2147483647"},
        {"angle range from the location switch",
         [](EngineRig &rig) { rig.settings.motionCorrection = 5000; }, "5000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EngineRig rig(kFrame);
        rig.addRoi(kT, ToolDefect, kDefectArea, 3, 10, 0);
        rig.addRoi(kT, ToolWhiteSpotCount, cv::Rect(90, 60, 60, 50), 3, kWhite, 0);
        rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(10, 75, 60, 40), 0, kWhite, 0);
        rig.setTemplates(kT, {templateFrame()});
        // Spoiled before build, since values are clamped and logged when the position is trained.
        c.spoil(rig);
        MessageCapture log;
        rig.build();
        EXPECT_TRUE(log.contains(c.logged)) << log.all().join("\n").toStdString();
        // Each clamp is logged with its stored value and the word "outside".
        EXPECT_TRUE(log.contains("outside")) << log.all().join("\n").toStdString();

        rig.detect(templateFrame());
        EXPECT_TRUE(rig.view->resultOk);
        rig.detect(withDefect(templateFrame()));
        // A clamped value still lets the run judge both frames, without any run error.
        EXPECT_FALSE(rig.view->resultOk) << "a clamped size still finds the 30 x 30 defect";
        EXPECT_TRUE(rig.host.records.isEmpty());
    }
}

// A reply that holds no finite number is no measurement: NG with the record
// a missing reply gets, whatever the bounds.
TEST(ThermalReply, ValueThatIsNotAFiniteNumberIsNgWithTheMissingReplyRecord)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QJsonObject replies[] = {
        QJsonObject{{"value", QJsonValue::Null}},
        QJsonObject{{"value", "abc"}},
        QJsonObject{{"value", "41"}},
        QJsonObject{{"value", true}},
        QJsonObject{{"value", QJsonObject()}},
        QJsonObject{{"value", nan}},
        QJsonObject{{"value", inf}},
        QJsonObject{{"value", -inf}},
        QJsonObject{{"value", 1e300}},
        QJsonObject{{"value", -3e9}},
    };
    for (const QJsonObject &reply : replies) {
        SCOPED_TRACE(QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString());
        EngineRig rig(kFrame);
        rig.addRoi(kT, ToolTemperature, cv::Rect(10, 10, 30, 30), 0, -40, 600);  // 0 would be inside
        rig.host.replies[0] = reply;
        rig.build();
        rig.detect(templateFrame());
        EXPECT_FALSE(rig.view->resultOk);
        EXPECT_FALSE(rig.view->temperatureOk);
        // The record a missing reply gets.
        EXPECT_EQ(rig.host.records, QStringList{"TEMP READ ERROR = 0, 1, 0"});
        // One register value of 0 goes to the host.
        EXPECT_EQ(rig.host.registerValues, QList<int>{0});
    }
}

// Whatever goes wrong inside a tool stays inside the run. A thermal query
// that throws on its way to the camera is a missing reply: the camera is NG
// with a record. The ROIs after it are still inspected and nothing escapes.
TEST(ToolFailure, ExceptionInsideAToolMakesTheCameraNgWithARecord)
{
    // Records each query like RecordingHost, then throws whichever kind failure names. With no
    // failure it replies 41.
    class ThrowingHost : public RecordingHost
    {
    public:
        std::optional<QJsonObject> queryTemperature(int detect, int roi) override
        {
            // The base call first, so the query is recorded even when it throws.
            RecordingHost::queryTemperature(detect, roi);
            if (failure == "runtime_error")
                throw std::runtime_error("camera link lost");
            if (failure == "cv::Exception")
                throw cv::Exception(cv::Error::StsNoMem, "out of memory", "query", __FILE__, __LINE__);
            if (failure == "int")
                throw 42;
            return QJsonObject{{"value", 41.0}};
        }
        std::string failure;
    };
    struct Case {
        const char *failure;
        QString record;
    };
    const Case cases[] = {
        {"runtime_error", "TEMP READ ERROR = 0, 1, 0"},
        {"cv::Exception", "TEMP READ ERROR = 0, 1, 0"},
        {"int", "TEMP READ ERROR = 0, 1, 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failure);
        EngineRig rig(kFrame);
        rig.addRoi(kT, ToolTemperature, cv::Rect(10, 10, 30, 30), 0, -40, 600);
        rig.addRoi(kT, ToolWhiteSpotArea, cv::Rect(100, 70, 50, 40), 0, kWhite, 0);
        rig.build();
        ThrowingHost host;
        host.failure = c.failure;
        // An engine over the rig's record, view and settings, but speaking to the throwing host.
        DetectEngine engine(rig.record.get(), rig.view.get(), &rig.settings, &host);
        templateFrame().copyTo(rig.view->rawFrame);
        MessageCapture log;
        // Align, locate and the delivered run must all return normally, whatever the host throws.
        EXPECT_NO_THROW({
            engine.alignAngle(kT);
            engine.locateTarget(kT);
            deliver(engine.runDetect(kT), *rig.view, host);
        });
        EXPECT_FALSE(rig.view->resultOk);
        EXPECT_EQ(host.records, QStringList{c.record});
        // The last ROI in the row, the white-spot one after the temperature ROI, was judged OK.
        // value() yields a default if no round was delivered.
        EXPECT_EQ(host.rounds.value(0).roiResults.value(host.rounds.value(0).roiResults.size() - 1), 1)
            << "the next ROI was still judged";
        // Each caught failure is logged as a warning containing "failed".
        EXPECT_FALSE(log.ofType(QtWarningMsg).filter("failed").isEmpty()) << log.all().join("\n").toStdString();
    }
}

}  // namespace
