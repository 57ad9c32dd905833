#pragma once

class QApplication;

// Installs "./Translator/tr_en.qm" only when the interface is English and
// the file exists. Returns whether a translator was installed.
bool installEnglishTranslator(QApplication &app, int language);

// Brings every subsystem up in its fixed order and runs the event loop.
int runMonitor(int argc, char **argv);
