#pragma once

#include "app/touchgate.h"

#include <QApplication>

// The one application object of the process. It sees every event before
// any widget does, so that each touch keeps the panel awake.
class MApplication : public QApplication
{
public:
    MApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    TouchGate touchGate;
};
