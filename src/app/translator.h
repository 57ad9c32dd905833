#pragma once

class QCoreApplication;

// Installs "./Translator/tr_en.qm" for the screens' tr() texts, only when
// the interface language is English and the file exists. The text table
// does not go through it. Returns whether a translator was installed.
bool installEnglishTranslator(QCoreApplication &app, int language);
