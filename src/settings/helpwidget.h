#pragma once

#include <QWidget>

// The full-screen help viewer. (At this stage the hidden window only.)
class HelpWidget : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWidget(QWidget *parent = nullptr);
};
