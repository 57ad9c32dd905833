#pragma once

#include "tabparamwidget.h"

// The pages of the settings dialog that are not built yet hold nothing and
// store nothing.

class CameraParamWidget : public TabParamWidget
{
    Q_OBJECT
public:
    using TabParamWidget::TabParamWidget;
    void LoadParam() override {}
    void SaveParam() override {}

signals:
    // 0: the dialog's normal look; otherwise the translucent one that lets
    // the live picture show around the page.
    void showModeChange(int mode);
};

class NetworkParamWidget : public TabParamWidget
{
    Q_OBJECT
public:
    using TabParamWidget::TabParamWidget;
    void LoadParam() override {}
    void SaveParam() override {}
};

class AdvanceParamWidget : public TabParamWidget
{
    Q_OBJECT
public:
    using TabParamWidget::TabParamWidget;
    void LoadParam() override {}
    void SaveParam() override {}
};

// The operation records only show the log; they store nothing.
class RecordWidget : public TabParamWidget
{
    Q_OBJECT
public:
    using TabParamWidget::TabParamWidget;
    void LoadParam() override {}
    void SaveParam() override {}
};
