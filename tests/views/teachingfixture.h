/*
 * Test fixtures for the ROI teaching panel. FakeTeachingHost stands in for the main window. It
 * writes screen, position and camera changes into the shared FakeViewHost state and appends each
 * request, alarm operation and record to string lists that tests compare. Its answers come from
 * public fields a test sets: refusal, loginLevel, disabledCamera and anyNg. TeachingTest installs
 * that host in SetUp and sets up a standard machine with both positions. makeViews then builds
 * camera views and a DrawROIWidget over them. TearDown unhooks the panel before destroying it.
 */
#pragma once

#include "viewfixture.h"

#include "views/cammerwidget.h"
#include "detection/roi/clustomrect.h"
#include "views/drawroiwidget.h"
#include "views/teachinghost.h"

#include <QDir>
#include <QStringList>

#include <memory>
#include <vector>

// The main window as the teaching panel sees it: it answers from the view
// host's state and records what the panel asked for.
class FakeTeachingHost : public TeachingHost
{
public:
    // Keeps a reference to the view host, which must outlive this object.
    explicit FakeTeachingHost(FakeViewHost &viewHost) : views(viewHost) {}

    void recheckHeldPosition() override { requests << QStringLiteral("recheck"); }
    // A non-empty refusal is returned and nothing is recorded, so tests can tell a refused skip
    // from an allowed one.
    QString skipHeldPosition() override
    {
        if (!refusal.isEmpty())
            return refusal;
        requests << QStringLiteral("skip all");
        return QString();
    }
    QString skipHeldCamera(int camera) override
    {
        if (!refusal.isEmpty())
            return refusal;
        requests << QStringLiteral("skip %1").arg(camera);
        return QString();
    }
    QString skipRefusal() const override { return refusal; }
    // Only a live picture is ever refused. A held or stored frame always gets an empty answer.
    QString templateRefusal(bool livePicture) const override { return livePicture ? refusal : QString(); }
    void silenceHoldAlarm() override { requests << QStringLiteral("silence alarm"); }
    void finishLearningReview() override { ++learningReviewsFinished; }
    void setScreenMode(int mode) override { views.state.screenMode = mode; }
    void applyScreenMode(int) override {}
    void setTeachDetect(int detect) override { views.state.teachDetect = detect; }
    void setShownCamera(int camera) override { views.state.shownCamera = camera; }
    void changeCamera() override {}
    // Recorded as "camera/detect/method". For example, camera 1, detect 0, method 2 gives "1/0/2".
    void alarmOperate(int camera, int detect, int method) override
    {
        operations << QStringLiteral("%1/%2/%3").arg(camera).arg(detect).arg(method);
    }
    void insertRecord(const QString &text) override { records << text; }
    QString alarmFolder(int camera, int detect, bool ok) const override
    {
        // Camera and position are counted from one in the path. Camera 0, detect 1, NG gives
        // "./alarmimage/camera1/detect2/NG".
        return QStringLiteral("./alarmimage/camera%1/detect%2/%3").arg(camera + 1).arg(detect + 1).arg(ok ? "OK" : "NG");
    }
    int checkUserLevel() override { return loginLevel; }
    // The login succeeds unless loginLevel is 0.
    bool loginForOperation() override { return loginLevel != 0; }
    int userLevel() const override { return loginLevel; }
    bool cameraEnabled(int camera) const override { return camera != disabledCamera; }
    void scaleToMin() override {}
    void setZoomSliderVisible(bool) override {}
    void hideKeyboard() override {}
    void hideImageBrowser() override {}
    bool anyCameraNg() const override { return anyNg; }
    void browserSelectDetect(int) override {}
    void repaintMain() override {}

    FakeViewHost &views;
    // What the panel asked of the cycle, in order.
    QStringList requests;
    QStringList operations;
    QStringList records;
    int learningReviewsFinished = 0;
    int loginLevel = 1;
    // The default of -1 matches no camera index, so every camera counts as enabled.
    int disabledCamera = -1;
    bool anyNg = false;
    // The cycle's answer to a skip or a held frame's template (empty: allowed).
    QString refusal;
};

// Views of test cameras, a teaching panel over them and a fake main window.
class TeachingTest : public ViewTest
{
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        setTeachingHost(&teaching);
        // Five template slots are available to the teaching tests.
        templateSlots = 5;
        host.state.screenMode = CameraViewState::EditPage;
        // A standard machine teaching both positions on their own.
        SystemParam &p = *gpSystemParam;
        p.machineType = MachineStandard;
        p.detectEnable[0] = p.detectEnable[1] = 1;
        p.productDetect = 1;
        p.cavitySameAsProduct = 0;
        p.isPswUsed = 0;
    }

    void TearDown() override
    {
        // The host's panel pointer is cleared before the panel is destroyed, and the views are
        // destroyed before the teaching host is unset.
        host.panel = nullptr;
        panel.reset();
        viewObjects.clear();
        setTeachingHost(nullptr);
        ViewTest::TearDown();
    }

    // Each call adds count views to viewObjects and replaces the panel. Views start at camera 0,
    // with test frames of width by height.
    void makeViews(int count, int width = 64, int height = 48)
    {
        host.state.cameraCount = count;
        host.state.shownCamera = 0;
        QList<CammerWidget *> list;
        for (int i = 0; i < count; ++i) {
            TestCamera::Options options;
            options.width = width;
            options.height = height;
            viewObjects.push_back(std::make_unique<CammerWidget>(nullptr, makeStation(i, openCamera(options))));
            list << viewObjects.back().get();
        }
        // Cleared first because assigning the new panel destroys the old one, and the host must
        // never point at a destroyed panel.
        host.panel = nullptr;
        panel = std::make_unique<DrawROIWidget>(*gpSystemParam, runLayout());
        host.panel = panel.get();
        panel->setViews(list);
        // Collects every text the panel emits as recentNgImg, in order.
        QObject::connect(panel.get(), &DrawROIWidget::recentNgImg, [this](const QString &text) { infos << text; });
    }

    // Uses at(), so an index past the views made throws instead of reading past the end.
    CammerWidget &view(int i = 0) { return *viewObjects.at(static_cast<size_t>(i)); }

    // A rectangle ROI of position d in a record.
    static void addRect(CammerSingleton &record, int d, const QRect &r, int tool, int lower, int upper, int param)
    {
        auto *shape = new ClustomRect;
        shape->bounds = r;
        // Pads roiShapes with empty lists until position d exists.
        while (record.roiShapes.size() <= d)
            record.roiShapes.append(RoiShapeList());
        record.roiShapes[d].append(shape);
        // k is the count before the increment, so it indexes the new ROI's slot. The first
        // rectangle of position 1 gets k = 0, and roiCount[1] becomes 1.
        const int k = record.roiCount[d]++;
        record.toolType[d][k] = tool;
        record.shapeType[d][k] = RoiShapeRect;
        record.lowerLimit[d][k] = lower;
        record.upperLimit[d][k] = upper;
        record.toolParam[d][k] = param;
    }

    FakeTeachingHost teaching{host};
    std::vector<std::unique_ptr<CammerWidget>> viewObjects;
    std::unique_ptr<DrawROIWidget> panel;
    QStringList infos;
};
