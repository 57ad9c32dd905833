#pragma once

#include "widgets/dialogs/dialogframe.h"

#include <QList>

class ComboBox;
class ColorButton;

// The camera-order dialog: one row per camera position, in which the
// camera now shown there is given the number of the position it is to
// take. Every choice goes straight into CameraOrder. Its confirm button
// refuses a number chosen twice; otherwise it stores the serials in the
// new order (start-up reads them from there, so the order holds from the
// next start on) and hands over to the settings dialog's power-off. The
// title bar's button closes it without storing anything.
class WidgetChangeCamera : public CComp_DialogFrame
{
    Q_OBJECT
public:
    // parent: the settings dialog, whose power-off follows a stored order.
    explicit WidgetChangeCamera(QWidget *parent = nullptr);

    ComboBox *positionBox(int position) const { return boxes.value(position); }
    ColorButton *confirmButton() const { return pBtnConfirm; }

    // The position number (1-based) chosen for two positions, the first
    // pair in position order deciding; 0 when every number is unique.
    static int repeatedChoice(const int *order, int count);

public slots:
    void SaveCameraOrder();

private:
    QList<ComboBox *> boxes;
    ColorButton *pBtnConfirm = nullptr;
    int cameraCount = 0;
};
