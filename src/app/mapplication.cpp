/*
 * Each event goes to touchGate first, and one it consumes never reaches its receiver.
 */
#include "app/mapplication.h"

MApplication::MApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool MApplication::notify(QObject *receiver, QEvent *event)
{
    if (touchGate.consumes(receiver, event))
        return true;
    return QApplication::notify(receiver, event);
}
