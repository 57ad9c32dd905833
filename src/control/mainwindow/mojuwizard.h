#pragma once

#include <QWidget>

// The main window and run-time controller of the moulding cycle.
// (At this stage only the window that start-up shows.)
class MoJuWizard : public QWidget
{
    Q_OBJECT
public:
    // station: initial station from the parameter load (kStationUnchanged: 1).
    explicit MoJuWizard(int station, QWidget *parent = nullptr);

    int station = 1;
};

// The main window; null until its constructor begins.
extern MoJuWizard *gpMainWidget;
