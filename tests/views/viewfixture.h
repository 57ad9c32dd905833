#pragma once

#include "params/runlayout.h"
#include "stations/camerastation.h"
#include "views/cameraviewhost.h"
#include "views/drawroiwidget.h"
#include "loadedparamstest.h"
#include "testcamera.h"

#include <QStringList>
#include <QThread>

#include <memory>
#include <vector>

// The main window as the views see it: a state the test sets, and what the
// views asked of it.
class FakeViewHost : public CameraViewHost
{
public:
    CameraViewState state;
    // Where a teaching panel is made, the source is the panel's, as in the
    // main window.
    const DrawROIWidget *panel = nullptr;
    QStringList records;
    QList<QThread *> recordThreads;  // the thread each record came on
    int failStates[8][8] = {};
    int totals[8] = {};
    int ngs[8] = {};
    QPoint lastMouse{-1, -1};
    QWidget *browser = nullptr;
    QImage record;

    CameraViewState viewState() const override
    {
        CameraViewState shown = state;
        if (panel)
            shown.imageSource = panel->imageSource();
        return shown;
    }
    void insertRecord(const QString &text) override
    {
        records << text;
        recordThreads << QThread::currentThread();
    }
    int failImageState(int camera, int detect) const override { return failStates[camera][detect]; }
    void setFailImageState(int camera, int detect, int value) override { failStates[camera][detect] = value; }
    int cameraTotal(int camera) const override { return totals[camera]; }
    int cameraNg(int camera) const override { return ngs[camera]; }
    void setLastMousePoint(QPoint point) override { lastMouse = point; }
    QWidget *imageBrowser() override { return browser; }
    QImage recordImage() const override { return record; }
    void setDrawMode(int mode) override { state.drawMode = mode; }
    void setCopyAreaArmed(bool armed) override { state.copyAreaArmed = armed; }
    void setProbePoint(QPoint point) override { probe = point; }
    void panImage(QPoint point) override { pans << point; }
    void restartDrawHint() override { ++drawHints; }

    QPoint probe{-1, -1};
    QList<QPoint> pans;
    int drawHints = 0;
};

// The loaded working folder with a registered fake main window.
class ViewTest : public LoadedParamsTest
{
protected:
    void SetUp() override
    {
        LoadedParamsTest::SetUp();
        setCameraViewHost(&host);
    }

    void TearDown() override
    {
        setCameraViewHost(nullptr);
        LoadedParamsTest::TearDown();
    }

    // An open test camera, kept for the test's lifetime.
    TestCamera *openCamera(const TestCamera::Options &options = TestCamera::Options(), bool colour = false,
                           const QByteArray &serialText = "SN-TEST-0001")
    {
        cameras.push_back(std::make_unique<TestCamera>(TestCamera::device(options.iid, serialText), options));
        TestCamera *camera = cameras.back().get();
        camera->setColor(colour);
        camera->openCamera();
        camera->clearCalls();
        return camera;
    }

    // A station on `camera`, kept for the test's lifetime, for a view to be
    // made on.
    CameraStation &makeStation(int index, CameraInterface *camera)
    {
        stations.push_back(std::make_unique<CameraStation>(index, camera, *gpSystemParam, runLayout()));
        return *stations.back();
    }

    // The run the stations and the panel are made for: the active record's,
    // with the template slots and positions a test fixed before.
    RunLayout runLayout() const
    {
        RunLayout layout = RunLayout::of(*gpSystemParam);
        if (templateSlots > 0)
            layout.templateSlots = templateSlots;
        if (positionCount > 0)
            layout.positionCount = positionCount;
        return layout;
    }
    int templateSlots = 0;  // 0: the record's
    int positionCount = 0;  // 0: the record's machine type's

    FakeViewHost host;
    std::vector<std::unique_ptr<TestCamera>> cameras;
    // After the cameras: the stations go first.
    std::vector<std::unique_ptr<CameraStation>> stations;
};
