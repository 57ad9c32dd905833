#pragma once

#include <QWidget>

// The camera-order dialog. (At this stage the hidden window only.)
class WidgetChangeCamera : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetChangeCamera(QWidget *parent = nullptr);
};
