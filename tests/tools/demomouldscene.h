#pragma once

#include <QProcessEnvironment>
#include <QString>

// The demo's mould in front of the monitor: a working folder prepared by
// `mould-monitor-setup --demo` (cavity ROIs taught on position index 1 of
// both cameras) and two emulated grey cameras, each playing the one picture
// of its frames folder. What a camera sees is changed by replacing that
// picture in one step (written aside, then renamed), so a frame is never
// read from a half-written file.
class DemoMouldScene
{
public:
    static constexpr int kCameras = 2;
    static constexpr int kCavityPosition = 1;  // index of the taught position

    explicit DemoMouldScene(const QString &root);

    // Runs the setup tool with --demo on the folder and shows the empty
    // mould to every camera. False (with the reason in *error) on failure.
    bool prepare(QString *error);
    // The frames folders of a folder the setup tool has prepared already:
    // every camera shows the empty mould.
    bool prepareFrames();

    // The environment that makes the monitor open the emulated cameras on
    // these frames folders (and search no network for others).
    QProcessEnvironment cameraEnvironment() const;

    // Camera 1..kCameras sees a part left in the mould, or the empty mould.
    bool showPartLeft(int camera) const;
    bool showEmptyMould(int camera) const;

private:
    bool show(int camera, const QString &picture) const;
    QString framesFolder(int camera) const;

    QString root;
};
