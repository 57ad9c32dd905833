#include "widgetchangecamera.h"

WidgetChangeCamera::WidgetChangeCamera(QWidget *parent)
    : QWidget(parent)
{
    hide();
}
