#pragma once

// Stations on test cameras in a loaded working folder. Every station's
// cavity position is taught one white-spot ROI, so a dark frame (the empty
// mould) passes and a bright one (a part left in it) fails.

#include "params/runlayout.h"
#include "stations/camerastation.h"
#include "detection/roi/cammersingleton.h"
#include "detection/tools/detecttool.h"
#include "loadedparamstest.h"
#include "detection/roi/roiinterface.h"
#include "testcamera.h"

#include <memory>
#include <vector>

class StationTest : public LoadedParamsTest
{
protected:
    static constexpr int kCavity = 1;
    static constexpr uchar kEmptyMould = 0x20;
    static constexpr uchar kPartLeft = 0xF0;
    static constexpr int kWhiteThreshold = 170;
    static constexpr int kWhiteAreaLimit = 10;
    const QRect kRoi{8, 8, 24, 16};

    void SetUp() override
    {
        LoadedParamsTest::SetUp();
        SystemParam &p = *gpSystemParam;
        p.externalTrigger = 0;
        p.productDetect = 0;
        applyRunFields(gpSystemParam);
    }

    // The run a start on the active record with `cameraCount` real cameras
    // would fix.
    static RunLayout runLayout(int cameraCount)
    {
        RunLayout layout = RunLayout::of(*gpSystemParam);
        layout.cameraCount = cameraCount;
        return layout;
    }

    // The cavity ROI of camera `index` stored, for its station to load;
    // a failed ROI names output `outputIndex`. With `temperature` a second
    // ROI asks the camera for a temperature.
    void teachCavity(int index, int outputIndex = 0, bool temperature = false)
    {
        CammerSingleton record(index);
        for (int t = 0; t < kDetectPositions; ++t)
            record.roiShapes.append(RoiShapeList());
        ROIInterface *shape = createRoiShape(RoiShapeRect);
        shape->bounds = kRoi;
        record.roiShapes[kCavity].append(shape);
        record.roiCount[kCavity] = 1;
        record.toolType[kCavity][0] = ToolWhiteSpotArea;
        record.lowerLimit[kCavity][0] = kWhiteThreshold;
        record.upperLimit[kCavity][0] = kWhiteAreaLimit;
        record.shapeType[kCavity][0] = RoiShapeRect;
        record.outputIndex[0] = outputIndex;
        if (temperature) {
            ROIInterface *spot = createRoiShape(RoiShapeRect);
            spot->bounds = kRoi.translated(kRoi.width(), 0);
            record.roiShapes[kCavity].append(spot);
            record.roiCount[kCavity] = 2;
            record.toolType[kCavity][1] = ToolTemperature;
            record.shapeType[kCavity][1] = RoiShapeRect;
        }
        ASSERT_TRUE(record.saveToDb(ParameterManager::GetInstance()->paramQuery()));
    }

    TestCamera *openCamera(const QByteArray &serial, const TestCamera::Options &options = TestCamera::Options())
    {
        cameras.push_back(std::make_unique<TestCamera>(TestCamera::device(options.iid, serial), options));
        TestCamera *camera = cameras.back().get();
        camera->openCamera();
        camera->clearCalls();
        return camera;
    }

    // A taught station on a new test camera.
    CameraStation &makeStation(int index = 0, const TestCamera::Options &options = TestCamera::Options())
    {
        teachCavity(index);
        TestCamera *camera = openCamera("SN-STATION-" + QByteArray::number(index), options);
        stations.push_back(std::make_unique<CameraStation>(index, camera, *gpSystemParam, runLayout(index + 1)));
        return *stations.back();
    }

    TestCamera &camera(int i) { return *cameras.at(static_cast<size_t>(i)); }

    std::vector<std::unique_ptr<TestCamera>> cameras;
    // After the cameras: the stations go first.
    std::vector<std::unique_ptr<CameraStation>> stations;
};
