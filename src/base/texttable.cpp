/*
 * Looks up interface texts, entry row * 4 + language.
 */
#include "base/texttable.h"

QString TextTable[kTextTableSize];
int Language = 0;

QString textRow(int row, int language)
{
    // An unknown language reads Simplified Chinese.
    if (language < 0 || language >= kLanguageCount)
        language = LangSimplifiedChinese;
    const int index = row * kLanguageCount + language;
    if (row < 0 || index >= kTextTableSize)
        return QString();
    return TextTable[index];
}

QString textRow(int row)
{
    return textRow(row, Language);
}
