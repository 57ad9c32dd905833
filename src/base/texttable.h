#pragma once

#include <QByteArray>
#include <QString>

// The interface texts: four entries per message row, one per language.
// Message row r in language l is entry 4 * r + l.
constexpr int kTextTableSize = 8192;
constexpr int kLanguageCount = 4;

enum LanguageIndex {
    LangSimplifiedChinese = 0,
    LangEnglish = 1,
    LangTraditionalChinese = 2,
    LangJapanese = 3,
};

extern QString TextTable[kTextTableSize];

// The interface language, loaded with the system parameters (0 to 3).
extern int Language;

// Fills every row of all four languages from the compiled-in text data
// (start-up, before the parameters). Entries the data does not name stay
// empty.
void fillTextTable();

// Fills the table from text data in the format described in
// texttabledata.cpp. Every entry is emptied first; a malformed row is
// logged and skipped. Returns the number of rows taken.
int fillTextTableFrom(const QByteArray &json);

// Text of message row `row` in the current language; empty when the row is
// out of range. There is no fallback to another language.
QString textRow(int row);

// Text of message row `row` in language `language`.
QString textRow(int row, int language);
