/*
 * Holds the registered main window in one file-local pointer; a new registration replaces it.
 */
#include "app/mainwindowlink.h"

namespace {
MainWindowLink *mainWindow = nullptr;
}  // namespace

void registerMainWindow(MainWindowLink *link)
{
    mainWindow = link;
}

MainWindowLink *registeredMainWindow()
{
    return mainWindow;
}
