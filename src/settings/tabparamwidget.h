#pragma once

#include <QWidget>

// A page of the settings dialog. Pages edit only the edit copy of the
// settings (gpSystemParamEdit): LoadParam fills the controls from it when
// the dialog is built, SaveParam writes them back when it is accepted.
class TabParamWidget : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void LoadParam() = 0;
    virtual void SaveParam() = 0;
};
