#pragma once

#include <QDateTime>
#include <QString>

class QWidget;
class SystemParamDialog;
struct SystemParam;

// The maintenance actions of the settings dialog that end the program or
// the panel, or change one thing at once: power, exit, language, clock,
// touch calibration, password and counters. Each asks first (calibration
// excepted), and every ending stores the parameters, writes its log line,
// clears the ready flag and writes the counters and closes the databases
// before its host command. Host commands go through the host-command layer.
namespace Maintenance {

// Power off or restart the panel.
void powerOff(SystemParamDialog &dialog);
// Leave the monitor.
void exitMonitor(SystemParamDialog &dialog);
// Switch the interface language and reboot; false when declined.
bool changeLanguage(SystemParamDialog &dialog, int language);
// Opens the clock dialog over the main window; its choice goes to setClock.
void openClockDialog(QWidget *parent);
// Asks, sets the clock and restarts the panel; false when declined or the
// time is not valid.
bool setClock(QWidget *parent, const QDateTime &time);
// Runs the panel's touch-calibration tool, then reboots.
void calibrateTouch();
// Checks both entries and stores the password in `edit` (Latin-1, at most
// kPasswordStoredBytes); false, after telling the operator, when refused.
bool changePassword(QWidget *parent, const QString &first, const QString &second, SystemParam &edit);
// Asks and clears every production counter; false when declined.
bool resetCounters(QWidget *parent);

constexpr int kPasswordStoredBytes = 32;
// The password as stored: Latin-1 ("?" for any other character), cut
// after kPasswordStoredBytes.
QByteArray storedPassword(const QString &text);

constexpr char kCalibrationTool[] = "./tsc";

}  // namespace Maintenance
