#pragma once

// What the monitor watches in the benchmarks that run the program: a
// working folder the setup tool prepared with --demo, the emulated cameras
// and what each plays, the parameters and, for the colour scene, the ROIs
// and their taught pictures. The cavity check (position index 1) is the
// only check; its delay is one tenth, and every output idles at 0, so the
// raw words on the wire are the logical ones.

#include <QProcessEnvironment>
#include <QString>

#include <string>

namespace monitorbench {

constexpr int kCavityPosition = 1;
constexpr int kCavityDelayTenths = 1;

struct MonitorScene {
    int cameras = 0;
    bool colour = false;
    // 0: the demo's taught cavity (two ROIs on each of its two cameras);
    // otherwise this many ROIs on every camera.
    int roisPerCamera = 0;
    // The rest before each edge: the verdict's own work after the release
    // ends first, as on a machine whose mould opens seconds later.
    int restMinUs = 0;
    // Colour scene: template samples taught at the cavity per camera, the
    // first the picture itself, the others it with a camera's noise.
    int templatesPerCamera = 1;
    // Verdicts as pulses (an NG holds nothing) and every result picture kept.
    bool ngPulses = false;
    // A GigE Vision camera at this address besides the emulated ones (no
    // ROIs, so it passes while it delivers); empty for none.
    QString networkCamera;
};

// The demo's two grey cameras on the empty mould they were taught on.
MonitorScene demoMould();
// Eight colour cameras, 1920 x 1080, each on a colour picture of a mould
// with 50 ROIs taught on it.
MonitorScene colourCameras();

// Fills `folder` (prepared by the setup tool with --demo) for the scene:
// every camera's frames folder, the parameters and, for the colour scene,
// each camera's ROIs and taught picture. The parameter store is this
// build's; the tables it writes are those every build reads.
bool prepareScene(const MonitorScene &scene, const QString &folder, std::string *error);

// Every colour camera of the scene is shown another mould from its next
// frame on, on which the cavity check is NG.
bool showOtherMould(const MonitorScene &scene, const QString &folder, std::string *error);

// The demo's mould, and one network camera at `address` beside its two
// cameras.
MonitorScene demoMouldWithNetworkCamera(const QString &address);

// The emulated cameras on their frames folders, and the scene's network
// camera by its address; no network is searched.
void addCameraEnvironment(const MonitorScene &scene, const QString &folder, QProcessEnvironment *env);

}  // namespace monitorbench
