#pragma once

#include "cameraviewhost.h"
#include "globals.h"
#include "modalhook.h"
#include "parametermanager.h"
#include "resultimages.h"
#include "systemparam.h"
#include "testcamera.h"
#include "texttable.h"
#include "viewglobals.h"
#include "workdir.h"

#include <QStringList>

#include <memory>
#include <vector>

// The main window as the views see it: a state the test sets, and what the
// views asked of it.
class FakeViewHost : public CameraViewHost
{
public:
    CameraViewState state;
    QStringList records;
    int failStates[8][8] = {};
    int totals[8] = {};
    int ngs[8] = {};
    QPoint lastMouse{-1, -1};
    QWidget *browser = nullptr;
    QImage record;

    CameraViewState viewState() const override { return state; }
    void insertRecord(const QString &text) override { records << text; }
    int failImageState(int camera, int detect) const override { return failStates[camera][detect]; }
    void setFailImageState(int camera, int detect, int value) override { failStates[camera][detect] = value; }
    int cameraTotal(int camera) const override { return totals[camera]; }
    int cameraNg(int camera) const override { return ngs[camera]; }
    void setLastMousePoint(QPoint point) override { lastMouse = point; }
    QWidget *imageBrowser() override { return browser; }
    QImage recordImage() const override { return record; }
    DetectHost *detectionSink() override { return nullptr; }
};

// A working folder with the parameters loaded as start-up loads them, a
// registered fake main window and every modal box answered.
class ViewTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        prepareWorkFolder();
        createSharedLocks();
        fillTextTable();
        ParameterManager *manager = ParameterManager::GetInstance();
        manager->Init();
        manager->publish();
        ImageSource = SourceNone;
        TemplateCount = 0;
        setCameraViewHost(&host);
        ModalHook::install([this](const QString &kind, const QString &text) -> std::optional<int> {
            prompts << kind + QStringLiteral(": ") + text;
            return ModalHook::kAnswerOk;
        });
    }

    void TearDown() override
    {
        ModalHook::clear();
        setCameraViewHost(nullptr);
        ImageSource = SourceNone;
        TemplateCount = 0;
        releaseResultImages();
        ParameterManager::GetInstance()->CloseDatabase();
        gpSystemParam = nullptr;
        gpSystemParamEdit = nullptr;
        Language = LangSimplifiedChinese;
        WorkDirTest::TearDown();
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

    FakeViewHost host;
    QStringList prompts;
    std::vector<std::unique_ptr<TestCamera>> cameras;
};
