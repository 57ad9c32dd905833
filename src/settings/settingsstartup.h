#pragma once

// Every camera keeps its position: CameraOrder entries 0 .. cameraCount - 1
// become 0 .. cameraCount - 1, so a serial save before any reordering
// stores the current order.
void resetCameraOrder(int cameraCount);

// What the settings screens rely on later, made once while the main window
// is built, after the cameras were opened: the parameter groups' folder
// exists, and the camera order is the current one. A folder that cannot be
// made is logged; start-up goes on.
void prepareSettingsScreens(int cameraCount);
