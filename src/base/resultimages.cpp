#include "resultimages.h"

ResultImage ResultImageSlot[kResultImageSlots];
int FirstNgRoi[kResultImageCameras][kResultImagePositions] = {};
