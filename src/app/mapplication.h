#pragma once

#include <QApplication>

// The one application object of the process.
class MApplication : public QApplication
{
    Q_OBJECT
public:
    MApplication(int &argc, char **argv);
};
