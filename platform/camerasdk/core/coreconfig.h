#pragma once

#include "deviceidentity.h"

#include <string>
#include <vector>

namespace camcore {

// One in-process emulated camera: an Aravis fake camera dressed as a camera
// of one maker.
struct EmulatedCameraSetup {
    Vendor vendor = Vendor::MindVision;
    std::string serial;  // empty: "EMU-<MAKER>-<n>"
    std::string modelName;  // empty: the maker's emulated model
    std::string userName;   // DeviceUserID
    bool colour = true;
    // false: no Sharpness, Contrast, Gamma, ReverseX/Y, so the libraries
    // apply those on the host.
    bool imageFeatures = true;
    int width = 1920;
    int height = 1080;
    double maxFrameRate = 30.0;
    // Folder whose images the camera plays; empty: Aravis's own test pattern.
    std::string framesFolder;
    // false: the camera's own frames are dropped, only frames a test pushes
    // arrive (tests that must know exactly which frame comes next).
    bool producesFrames = true;
};

// Which cameras the core offers. Read once from the environment:
//
//   MOULD_EMULATED_CAMERAS   emulated cameras, comma-separated, each
//                            maker[:serial[:mono]] with maker hik, mind or
//                            do3think, e.g. "mind,mind" or "hik:CAM-A1,do3think"
//   MOULD_CAMERA_FRAMES_<n>  folder whose images emulated camera n (1 = the
//                            first of the list) plays
//   MOULD_GENICAM_ADDRESSES  GigE Vision cameras to reach directly by
//                            address, comma-separated (no broadcast)
//   MOULD_GENICAM_VENDOR     which library serves GenICam cameras of other
//                            makers: hik, mind (default) or do3think
//   MOULD_CAMERA_SCAN=off    never search the networks and USB buses
//
// With emulated cameras or addresses given, nothing else is searched; without
// either, every GigE Vision network and USB3 Vision bus is.
struct CoreConfig {
    std::vector<EmulatedCameraSetup> emulated;
    std::vector<std::string> addresses;
    bool scanBuses = true;
    Vendor otherMakers = Vendor::MindVision;

    static CoreConfig fromEnvironment();
};

// Parses MOULD_EMULATED_CAMERAS; false with a message on the first bad entry.
bool parseEmulatedCameras(const std::string &text, std::vector<EmulatedCameraSetup> *setups,
                          std::string *error);

// The serial an emulated camera gets when its entry names none: camera n
// (from 1) of the list.
std::string defaultEmulatedSerial(Vendor vendor, int number);

}  // namespace camcore
