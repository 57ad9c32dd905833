#pragma once

#include "detection/engine/detectengine.h"
#include "detection/engine/detectoutcome.h"
#include "detection/roi/roiinterface.h"
#include "detection/tools/temperatureprobe.h"

#include <QJsonDocument>
#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

// Answers temperature queries from a script, and records them and what the
// outcomes handed to it carry for the rest of the system, in order: the
// queries as the run makes them, then per outcome its register values, log
// lines, publishing entry and result row.
class RecordingHost : public TemperatureProbe
{
public:
    std::optional<QJsonObject> queryTemperature(int detect, int roi) override
    {
        calls << QStringLiteral("query %1 %2").arg(detect).arg(roi);
        if (!replies.contains(roi))
            return std::nullopt;
        return replies.value(roi);
    }
    void take(const DetectOutcome &outcome)
    {
        for (int value : outcome.registerValues) {
            calls << QStringLiteral("register %1").arg(value);
            registerValues << value;
        }
        for (const QString &line : outcome.logLines) {
            calls << QStringLiteral("record ") + line;
            records << line;
        }
        if (outcome.entry) {
            calls << QStringLiteral("entry ") + outcome.entry->key();
            entries << *outcome.entry;
        }
        if (outcome.row) {
            calls << QStringLiteral("row");
            rounds << *outcome.row;
        }
    }

    QMap<int, QJsonObject> replies;  // by ROI number; a missing one gets no reply
    QStringList calls;
    QStringList records;
    QList<int> registerValues;
    QList<DetectEntry> entries;
    QList<DetectRound> rounds;
};

// What the cycle does with an outcome: the view shows it, the rest goes on.
inline DetectOutcome deliver(DetectOutcome outcome, DetectionView &view, RecordingHost &host)
{
    applyOutcome(outcome, view);
    host.take(outcome);
    return outcome;
}

// One camera with its settings, detection record, view buffers and host,
// for building an engine over synthetic frames. Position 1 (the cavity) is
// the one enabled by default.
class EngineRig
{
public:
    static constexpr int kCamera = 0;
    static constexpr int kPosition = 1;

    explicit EngineRig(cv::Size frame = cv::Size(160, 120), bool colour = false)
        : record(std::make_unique<CammerSingleton>(kCamera)), view(std::make_unique<DetectionView>())
    {
        settings = makeDefaultSystemParam();
        std::fill(std::begin(settings.detectEnable), std::end(settings.detectEnable), 0);
        settings.detectEnable[kPosition] = 1;
        std::fill(std::begin(settings.cameraEnable), std::end(settings.cameraEnable), 1);
        settings.motionCorrection = -1;
        settings.angleCorrection = 0;
        settings.rotationCorrection = 0;
        settings.matchBrightness = 0;
        settings.tempAlarmNoStop = 0;
        settings.showAlgoDetail = 0;
        settings.filterSize = 3;
        settings.alarmArea = 10;
        settings.templateIsNg = 0;
        settings.minSpot = 1;
        settings.diffFactor = 2;
        settings.maxOffset = 40;

        for (int t = 0; t < kDetectPositions; ++t)
            record->roiShapes.append(RoiShapeList());
        view->cameraIndex = kCamera;
        view->frameWidth = frame.width;
        view->frameHeight = frame.height;
        view->colorFrames = colour;
        const int type = colour ? CV_8UC4 : CV_8UC1;
        view->rawFrame = cv::Mat::zeros(frame, type);
        view->alignedFrame = cv::Mat::zeros(frame, type);
        view->detectFrame = cv::Mat::zeros(frame, type);
        view->greyFrame = cv::Mat::zeros(frame, CV_8UC1);
        view->defectMap = cv::Mat::zeros(frame, CV_8UC1);
        for (auto &mask : view->ignoreMask)
            mask = cv::Mat::zeros(frame, CV_8UC1);
    }

    // A rectangle ROI of position t; returns its number.
    int addRoi(int t, int tool, cv::Rect r, int param = 0, int lower = 0, int upper = 0)
    {
        ROIInterface *shape = createRoiShape(RoiShapeRect);
        shape->bounds = QRect(r.x, r.y, r.width, r.height);
        const int i = record->roiCount[t]++;
        record->toolType[t][i] = tool;
        record->toolParam[t][i] = param;
        record->lowerLimit[t][i] = lower;
        record->upperLimit[t][i] = upper;
        record->shapeType[t][i] = RoiShapeRect;
        record->roiShapes[t].append(shape);
        view->roiMasks[t][i] = shape->mask();
        return i;
    }

    // Template samples of position t, all present, in slot order.
    void setTemplates(int t, const std::vector<cv::Mat> &samples)
    {
        TemplateSampleSet &set = view->templateSamples[t];
        set.samples.clear();
        set.present.clear();
        for (const cv::Mat &s : samples) {
            set.samples.push_back(PackedFrame(s));
            set.present.push_back(true);
        }
        set.count = static_cast<int>(samples.size());
        set.shown = 0;
    }

    DetectEngine &build()
    {
        engine = std::make_unique<DetectEngine>(record.get(), view.get(), &settings, &host);
        return *engine;
    }

    // The last step of a detection of position t, its outcome delivered and
    // the whole detect frame asked for, as the station's readers ask for it.
    DetectOutcome run(int t = kPosition)
    {
        DetectOutcome outcome = deliver(engine->runDetect(t), *view, host);
        view->completeDetectFrame();
        return outcome;
    }

    // The whole detection of position t on a raw frame.
    DetectOutcome detect(const cv::Mat &raw, int t = kPosition)
    {
        raw.copyTo(view->rawFrame);
        engine->alignAngle(t);
        engine->locateTarget(t);
        return run(t);
    }

    SystemParam settings{};
    std::unique_ptr<CammerSingleton> record;
    std::unique_ptr<DetectionView> view;
    RecordingHost host;
    std::unique_ptr<DetectEngine> engine;
};
