#include "messagecapture.h"
#include "base/texttable.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kLastRow = 626;
constexpr int kFirstUnusedEntry = (kLastRow + 1) * kLanguageCount;  // 2508

class TextTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedLanguage = Language;
        fillTextTable();
    }
    void TearDown() override { Language = savedLanguage; }

    static QString cell(int row, int language) { return TextTable[row * kLanguageCount + language]; }

private:
    int savedLanguage = 0;
};

// The reference texts of the table, one entry per row that holds texts: the
// Simplified Chinese and English cells as they must stand, and for the rows
// whose other cells are fixed too, those. A null cell is one this project
// translates itself.
constexpr char kGivenTextsPath[] = ":/testdata/given-texts.json";
constexpr int kGivenRowCount = 613;
constexpr int kRowsGivenInFull = 2;  // the language names and the camera-loss line

struct GivenRow {
    int row = 0;
    std::array<std::optional<QString>, kLanguageCount> cells;

    bool translationsGiven() const { return cells[LangTraditionalChinese] || cells[LangJapanese]; }
};

std::vector<GivenRow> readGivenRows()
{
    QFile file(QString::fromLatin1(kGivenTextsPath));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << kGivenTextsPath << ": " << file.errorString().toStdString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        ADD_FAILURE() << kGivenTextsPath << ": " << error.errorString().toStdString();
        return {};
    }
    std::vector<GivenRow> rows;
    for (const QJsonValue &entry : document.object().value(QStringLiteral("rows")).toArray()) {
        const QJsonArray fields = entry.toArray();
        if (fields.size() != 1 + kLanguageCount) {
            ADD_FAILURE() << "given row " << rows.size() << " is not [row, four cells]";
            continue;
        }
        GivenRow given;
        given.row = fields.at(0).toInt(-1);
        for (int language = 0; language < kLanguageCount; ++language) {
            const QJsonValue cell = fields.at(1 + language);
            if (cell.isString())
                given.cells[language] = cell.toString();
        }
        rows.push_back(given);
    }
    return rows;
}

const std::vector<GivenRow> &givenRows()
{
    static const std::vector<GivenRow> rows = readGivenRows();
    return rows;
}

// Given cells with a plain typing fault; the table holds them mended.
struct MendedCell {
    int row;
    int language;
    const char *given;  // UTF-8
    const char *held;   // UTF-8
};

const MendedCell kMendedCells[] = {
    {527, LangEnglish, "Are you sure you want to \r\n re年store the default settings",
     "Are you sure you want to \r\n restore the default settings"},
};

const MendedCell *mendedCell(int row, int language)
{
    for (const MendedCell &mended : kMendedCells) {
        if (mended.row == row && mended.language == language)
            return &mended;
    }
    return nullptr;
}

// English cells given in broken English, with typing faults, cut short
// ("AutoExpos"), or naming one thing by several names: the table holds
// them reworded, as [row, English cell] in this file.
constexpr char kEnglishMendsPath[] = ":/testdata/english-mends.json";

std::map<int, QString> readEnglishMends()
{
    QFile file(QString::fromLatin1(kEnglishMendsPath));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << kEnglishMendsPath << ": " << file.errorString().toStdString();
        return {};
    }
    std::map<int, QString> mends;
    for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonArray fields = value.toArray();
        if (fields.size() != 2 || !fields.at(1).isString()) {
            ADD_FAILURE() << "mend " << mends.size() << " is not [row, English cell]";
            continue;
        }
        mends[fields.at(0).toInt(-1)] = fields.at(1).toString();
    }
    return mends;
}

const std::map<int, QString> &englishMends()
{
    static const std::map<int, QString> mends = readEnglishMends();
    return mends;
}

TEST_F(TextTableTest, everyGivenCellIsHeldByteForByte)
{
    ASSERT_EQ(givenRows().size(), static_cast<size_t>(kGivenRowCount));
    for (const GivenRow &given : givenRows()) {
        for (int language = 0; language < kLanguageCount; ++language) {
            if (!given.cells[language])
                continue;
            SCOPED_TRACE("row " + std::to_string(given.row) + " language " + std::to_string(language));
            std::string expected = given.cells[language]->toStdString();
            if (const MendedCell *mended = mendedCell(given.row, language)) {
                EXPECT_EQ(expected, mended->given) << "the mend no longer matches its given text";
                expected = mended->held;
            } else if (language == LangEnglish && englishMends().count(given.row)) {
                expected = englishMends().at(given.row).toStdString();
            }
            EXPECT_EQ(cell(given.row, language).toStdString(), expected);
        }
    }
}

TEST_F(TextTableTest, rowsWithoutGivenTextsAreEmptyInEveryLanguage)
{
    std::set<int> used;
    for (const GivenRow &given : givenRows())
        used.insert(given.row);
    ASSERT_FALSE(used.empty());
    EXPECT_EQ(*used.rbegin(), kLastRow);
    for (int row = 0; row <= kLastRow; ++row) {
        if (used.count(row))
            continue;
        for (int language = 0; language < kLanguageCount; ++language)
            EXPECT_TRUE(cell(row, language).isEmpty()) << "row " << row << " language " << language;
    }
}

TEST_F(TextTableTest, entriesPastTheLastRowAreEmpty)
{
    for (int entry = kFirstUnusedEntry; entry < kTextTableSize; ++entry)
        ASSERT_TRUE(TextTable[entry].isEmpty()) << "entry " << entry;
}

// Matches as UTF-8 strings, so a failing comparison prints readable text.
std::vector<std::string> matchesOf(const QRegularExpression &pattern, const QString &text)
{
    std::vector<std::string> found;
    auto it = pattern.globalMatch(text);
    while (it.hasNext())
        found.push_back(it.next().captured().toStdString());
    return found;
}

// Placeholders in any order: a translation may place them differently.
std::multiset<std::string> placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("%[1-9]"));
    const std::vector<std::string> found = matchesOf(pattern, text);
    return std::multiset<std::string>(found.cbegin(), found.cend());
}

// The line breaks in order, each in its own form ("\r\n" or "\n").
std::vector<std::string> lineBreaks(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\r\n|\r|\n"));
    return matchesOf(pattern, text);
}

QString leadingBlanks(const QString &text)
{
    int n = 0;
    while (n < text.size() && text.at(n) == QLatin1Char(' '))
        ++n;
    return text.left(n);
}

QString trailingBlanks(const QString &text)
{
    int n = 0;
    while (n < text.size() && text.at(text.size() - 1 - n) == QLatin1Char(' '))
        ++n;
    return text.right(n);
}

// Readers fill the placeholders by number and lay the boxes out on the line
// breaks and blanks of the source text, so a translation keeps all three.
TEST_F(TextTableTest, everyTranslationKeepsPlaceholdersBreaksAndBlanksOfItsSource)
{
    int rowsTranslated = 0;
    for (const GivenRow &given : givenRows()) {
        if (given.translationsGiven())
            continue;
        const QString source = cell(given.row, LangSimplifiedChinese);
        for (int language : {LangTraditionalChinese, LangJapanese}) {
            const QString text = cell(given.row, language);
            SCOPED_TRACE("row " + std::to_string(given.row) + " language " + std::to_string(language));
            EXPECT_FALSE(text.isEmpty());
            EXPECT_EQ(placeholders(text), placeholders(source));
            EXPECT_EQ(lineBreaks(text), lineBreaks(source));
            EXPECT_EQ(leadingBlanks(text), leadingBlanks(source));
            EXPECT_EQ(trailingBlanks(text), trailingBlanks(source));
        }
        ++rowsTranslated;
    }
    EXPECT_EQ(rowsTranslated, kGivenRowCount - kRowsGivenInFull);
}

// A reworded English cell is a real change of a given English cell and
// keeps the placeholders its readers fill.
TEST_F(TextTableTest, everyEnglishMendRewordsAGivenCellAndKeepsItsPlaceholders)
{
    ASSERT_FALSE(englishMends().empty());
    std::map<int, const GivenRow *> rows;
    for (const GivenRow &given : givenRows())
        rows[given.row] = &given;
    for (const auto &[row, held] : englishMends()) {
        SCOPED_TRACE("row " + std::to_string(row));
        ASSERT_TRUE(rows.count(row));
        const std::optional<QString> &given = rows.at(row)->cells[LangEnglish];
        ASSERT_TRUE(given.has_value());
        EXPECT_NE(*given, held);
        EXPECT_FALSE(held.trimmed().isEmpty());
        EXPECT_EQ(placeholders(held), placeholders(*given));
    }
}

// The words the issue found cut short or misspelt are gone from the
// English column, and each thing has one name.
TEST_F(TextTableTest, englishNamesAreWholeWordsAndOneNamePerThing)
{
    Language = LangEnglish;
    for (int row = 0; row <= kLastRow; ++row) {
        const QString text = textRow(row);
        for (const char *fault : {"Iuput", "don't'", "Be sure to", "Whether", "There is not", "anomaly", "there is %1",
                                  "Lately", "AutoExpos", "Simplely", "Switch C", "Ejector P", "Clamp P", "Clmp",
                                  "Thim", "Alrm", "positioning", "Target Position", "cv::", "Camerar", "minimun",
                                  "Warnning", "DLY", "Prod ", "Temp "}) {
            EXPECT_FALSE(text.contains(QLatin1String(fault))) << "row " << row << ": " << text.toStdString();
        }
    }
    EXPECT_EQ(textRow(21), QStringLiteral("Target location"));
    EXPECT_NE(textRow(542), textRow(543)) << "OK and NG totals";
    EXPECT_EQ(textRow(543), QStringLiteral("NG total"));
    EXPECT_EQ(textRow(121), QStringLiteral("OK"));
}

// The operation log's alarm line is the NG cameras' cells ("Camera %1 ",
// "%1号相机、") with the last separator cut off, then the alarm cell: the
// alarm cell brings its own blank in every language.
TEST_F(TextTableTest, alarmLineOfTheOperationLogReadsAsWordsInEveryLanguage)
{
    const struct {
        int language;
        const char *line;  // UTF-8
    } cases[] = {
        {LangSimplifiedChinese, "1号相机、3号相机 报警"},
        {LangEnglish, "Camera 1 Camera 3 alarm"},
        {LangTraditionalChinese, "1號相機、3號相機 警報"},
        {LangJapanese, "カメラ1、カメラ3 アラーム"},
    };
    constexpr int kNgCameraRow = 151;
    constexpr int kAlarmRow = 152;
    for (const auto &c : cases) {
        QString line = textRow(kNgCameraRow, c.language).arg(1) + textRow(kNgCameraRow, c.language).arg(3);
        line.chop(1);
        line += textRow(kAlarmRow, c.language);
        EXPECT_EQ(line.toStdString(), c.line) << "language " << c.language;
    }
}

// Characters of the simplified script that traditional writing never uses
// (from OpenCC's character tables: simplified forms that are neither their
// own traditional form nor a traditional character elsewhere).
constexpr char kSimplifiedOnlyPath[] = ":/testdata/simplified-only-characters.txt";

QSet<uint> simplifiedOnlyCharacters()
{
    QFile file(QString::fromLatin1(kSimplifiedOnlyPath));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << kSimplifiedOnlyPath << ": " << file.errorString().toStdString();
        return {};
    }
    QSet<uint> characters;
    for (const uint c : QString::fromUtf8(file.readAll()).toUcs4()) {
        if (!QChar::isSpace(c))
            characters.insert(c);
    }
    return characters;
}

TEST_F(TextTableTest, traditionalChineseCellsHoldNoSimplifiedOnlyCharacter)
{
    const QSet<uint> simplifiedOnly = simplifiedOnlyCharacters();
    ASSERT_GT(simplifiedOnly.size(), 1000);
    ASSERT_TRUE(simplifiedOnly.contains(0x533Au));  // 区, the simplified form of 區
    for (int row = 0; row <= kLastRow; ++row) {
        const QString text = cell(row, LangTraditionalChinese);
        for (const uint c : text.toUcs4()) {
            EXPECT_FALSE(simplifiedOnly.contains(c))
                << "row " << row << ": " << QString::fromUcs4(&c, 1).toStdString() << " in " << text.toStdString();
        }
    }
}

TEST_F(TextTableTest, temperatureAlarmSummaryIsTranslatedWithAllSixValues)
{
    const std::multiset<std::string> six = placeholders(QStringLiteral("%1%2%3%4%5%6"));
    for (int language = 0; language < kLanguageCount; ++language)
        EXPECT_EQ(placeholders(cell(618, language)), six) << "language " << language;
}

TEST_F(TextTableTest, englishGroupRestoreShowsTheGroupNameAtItsEnd)
{
    Language = LangEnglish;
    EXPECT_TRUE(textRow(286).arg(QStringLiteral("Line 3")).endsWith(QStringLiteral("Line 3")));
}

TEST_F(TextTableTest, emptyEnglishCellDoesNotFallBackToAnotherLanguage)
{
    Language = LangEnglish;
    for (int row : {549, 552, 553, 555, 557, 561})
        EXPECT_TRUE(textRow(row).isEmpty()) << "row " << row;
    EXPECT_FALSE(textRow(549, LangSimplifiedChinese).isEmpty());
}

TEST_F(TextTableTest, lookupsOutsideTheTableAreEmpty)
{
    EXPECT_TRUE(textRow(-1, LangEnglish).isEmpty());
    EXPECT_TRUE(textRow(kTextTableSize / kLanguageCount, LangEnglish).isEmpty());
    EXPECT_TRUE(textRow(2047, LangJapanese).isEmpty());
}

TEST_F(TextTableTest, malformedRowsAreLoggedAndSkipped)
{
    MessageCapture messages;
    const int taken = fillTextTableFrom(R"({"rows": [
        [3, "a", "b", "c", "d"],
        [4, "only two", "cells"],
        [5, "e", 6, "g", "h"],
        [9999, "i", "j", "k", "l"],
        "not a row",
        [7, "m", "n", "o", "p"]
    ]})");

    EXPECT_EQ(taken, 2);
    EXPECT_EQ(textRow(3, LangJapanese), QStringLiteral("d"));
    EXPECT_EQ(textRow(7, LangEnglish), QStringLiteral("n"));
    EXPECT_TRUE(textRow(4, LangSimplifiedChinese).isEmpty());
    EXPECT_TRUE(textRow(5, LangSimplifiedChinese).isEmpty());
    EXPECT_TRUE(textRow(0, LangSimplifiedChinese).isEmpty()) << "the previous fill was cleared";
    EXPECT_EQ(messages.ofType(QtWarningMsg).size(), 4) << messages.all().join('\n').toStdString();
}

TEST_F(TextTableTest, unreadableDataLeavesAnEmptyTableAndSaysSo)
{
    MessageCapture messages;
    EXPECT_EQ(fillTextTableFrom("{\"rows\": [[0, \"x\""), 0);
    EXPECT_TRUE(textRow(0, LangSimplifiedChinese).isEmpty());
    EXPECT_EQ(messages.ofType(QtCriticalMsg).size(), 1);
}

}  // namespace
