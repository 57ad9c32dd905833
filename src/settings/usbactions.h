#pragma once

#include <QString>

#include <functional>

class QWidget;

// The USB export, the USB update and the factory reset as the advanced
// page runs them: questions, the USB disk, the file dialog, the progress
// box while the files move on a worker thread, and the outcome.
namespace UsbActions {

// Export the installation with its databases and images to the USB disk;
// true when the copy was made and checked.
bool exportData(QWidget *page);
// Place an update package chosen on the USB disk where the installer finds
// it at the next start; true when it was placed.
bool updateFromUsb(QWidget *page);
// Queue the factory-reset package of the default group; true when placed.
bool factoryReset(QWidget *page);

// The file dialog of the update: the chosen path, or empty when cancelled.
using FileChooser = std::function<QString(QWidget *parent, const QString &folder)>;
// Tests answer the file dialog; an empty chooser restores the real one.
void setFileChooserForTesting(FileChooser chooser);

}  // namespace UsbActions
