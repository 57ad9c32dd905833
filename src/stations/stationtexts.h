#pragma once

#include <QSize>
#include <QString>

// The texts of a camera whose frames changed size: the line over its
// picture and its operation-log line. They keep the camera view's
// translation context, where the screen has always shown them.
QString frameSizeText(QSize delivered, QSize expected);
QString frameSizeRecord(int camera, QSize delivered, QSize expected);
