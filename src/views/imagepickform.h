#pragma once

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

// The teaching panel's image source: -1 none, 0 template, 1 live, 2 recent
// NG, 3 OK records, 4 NG records.
extern int ImageSource;
