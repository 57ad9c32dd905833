#pragma once

#include <QWidget>

// The camera chooser of a camera title bar: one button per camera (group
// ids 0 to count - 1) and, for more than one camera, an all-cameras button
// that the group numbers -2. The owner finds the child "btnGroup" and
// connects its idClicked(int).
class MultipleBtnGroup : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kAllCamerasId = -2;

    explicit MultipleBtnGroup(int count, QWidget *parent = nullptr);

    // Marks the title bar's own camera: that button grows by a quarter and
    // is disabled. An index without a button changes nothing.
    void disableButton(int index);
};
