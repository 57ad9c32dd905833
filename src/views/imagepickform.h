#pragma once

#include "viewglobals.h"

#include <QWidget>

// The image browser of the teaching panel. (At this stage the object and
// its signals only.)
class ImagePickForm : public QWidget
{
    Q_OBJECT
public:
    explicit ImagePickForm(QWidget *parent = nullptr);

    void selectSource(int index) { emit sourceChange(index); }
    void selectCamera(int index) { emit cameraChange(index); }

signals:
    void sourceChange(int index);
    void cameraChange(int index);
    void detectChange(int index);
    void imageChange(int index);
};
