#pragma once

#include "views/cameraviewhost.h"

// A main window for the camera views that only holds the screen state the
// benchmark sets; every request goes nowhere.
class BenchViewHost : public CameraViewHost
{
public:
    CameraViewState state;
    CameraViewState viewState() const override { return state; }
    void insertRecord(const QString &) override {}
    int failImageState(int, int) const override { return 0; }
    void setFailImageState(int, int, int) override {}
    int cameraTotal(int) const override { return 0; }
    int cameraNg(int) const override { return 0; }
    void setLastMousePoint(QPoint) override {}
    QWidget *imageBrowser() override { return nullptr; }
    QImage recordImage() const override { return QImage(); }
};
