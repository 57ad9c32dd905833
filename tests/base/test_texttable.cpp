#include "messagecapture.h"
#include "texttable.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>
#include <set>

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

struct CellCase {
    int row;
    int language;
    const char *text;  // UTF-8
};

void PrintTo(const CellCase &c, std::ostream *os)
{
    *os << "row " << c.row << " language " << c.language;
}

class TextTableCell : public TextTableTest, public ::testing::WithParamInterface<CellCase>
{
};

TEST_P(TextTableCell, holdsItsTextByteForByte)
{
    const CellCase &c = GetParam();
    EXPECT_EQ(cell(c.row, c.language).toUtf8().toStdString(), std::string(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TextTableCell,
    ::testing::Values(
        CellCase{0, LangSimplifiedChinese, "相机参数文件打开错误！"},
        CellCase{0, LangEnglish, "Camera parameter file error!"},
        CellCase{16, LangSimplifiedChinese, " 保    留 "},
        CellCase{16, LangEnglish, "Reserved"},
        CellCase{29, LangEnglish, "R-B cv::Point"},
        CellCase{30, LangEnglish, "T-L cv::Point"},
        CellCase{31, LangSimplifiedChinese, "第 %1 点"},
        CellCase{31, LangEnglish, "cv::Point %1 "},
        CellCase{43, LangSimplifiedChinese, "    %1 号相机"},
        CellCase{43, LangEnglish, "Camera %1"},
        CellCase{59, LangSimplifiedChinese, "上一张图片"},
        CellCase{59, LangEnglish, "Previous  \r\nPicture"},
        CellCase{68, LangSimplifiedChinese, "若要删除第一张模板，请按\"重新取样\"！"},
        CellCase{68, LangEnglish, "If you want to delete the first \r\ntemplate, please click \"Resample\"!"},
        CellCase{115, LangSimplifiedChinese, "警告：当前区域警报面积大于%1，此\r\n次操作无效！"},
        CellCase{115, LangEnglish,
                 "Warning: The current regional alert \r\n area is greater than %1, \r\n this operation is invalid!"},
        CellCase{160, LangSimplifiedChinese, "系统参数文件错误，请还原\n参数组或联系供应商！"},
        CellCase{212, LangEnglish, "Live↔Temp"},
        CellCase{218, LangSimplifiedChinese, "%1号相机 %2检测 %3共%4张图片 当前为第%5张  %6"},
        CellCase{218, LangEnglish, "camera %1 detection %2 %3  %5 / %4    %6"},
        CellCase{286, LangSimplifiedChinese, "参数组还原为%1"},
        CellCase{286, LangEnglish, "Restore the parameter group to %1"},
        CellCase{296, LangEnglish, "Please click on \"OK\" to exit!"},
        CellCase{317, LangSimplifiedChinese, "简体中文"},
        CellCase{317, LangEnglish, "English"},
        CellCase{317, LangTraditionalChinese, "繁體中文"},
        CellCase{317, LangJapanese, "日文"},
        CellCase{332, LangSimplifiedChinese, "%1号相机第%2次掉线, %3"},
        CellCase{332, LangEnglish, "The %1th Camera Lost, %2"},
        CellCase{332, LangTraditionalChinese, "第%1次丟失相機, %2"},
        CellCase{332, LangJapanese, "第%1回目のカメラがありません、%2"},
        CellCase{345, LangEnglish, "delay” setting"},
        CellCase{527, LangSimplifiedChinese, "确定要恢复默认设置吗"},
        CellCase{527, LangEnglish, "Are you sure you want to \r\n re年store the default settings"},
        CellCase{549, LangEnglish, ""},
        CellCase{552, LangEnglish, ""},
        CellCase{553, LangEnglish, ""},
        CellCase{555, LangEnglish, ""},
        CellCase{557, LangEnglish, ""},
        CellCase{561, LangEnglish, ""},
        CellCase{626, LangEnglish, "Continuous collection and timed detection"}),
    [](const ::testing::TestParamInfo<CellCase> &info) {
        return "row" + std::to_string(info.param.row) + "language" + std::to_string(info.param.language);
    });

TEST_F(TextTableTest, rowsWithoutTextsAreEmptyInEveryLanguage)
{
    for (int row : {153, 321, 322, 530, 531, 532, 533, 534, 535, 536, 537, 538, 539, 578}) {
        for (int language = 0; language < kLanguageCount; ++language)
            EXPECT_TRUE(cell(row, language).isEmpty()) << "row " << row << " language " << language;
    }
}

TEST_F(TextTableTest, entriesPastTheLastRowAreEmpty)
{
    for (int entry = kFirstUnusedEntry; entry < kTextTableSize; ++entry)
        ASSERT_TRUE(TextTable[entry].isEmpty()) << "entry " << entry;
}

std::multiset<QString> placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("%[1-6]"));
    std::multiset<QString> found;
    auto it = pattern.globalMatch(text);
    while (it.hasNext())
        found.insert(it.next().captured());
    return found;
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
    int translated = 0;
    for (int row = 0; row <= kLastRow; ++row) {
        const QString source = cell(row, LangSimplifiedChinese);
        if (source.isEmpty() || row == 317 || row == 332)
            continue;
        for (int language : {LangTraditionalChinese, LangJapanese}) {
            const QString text = cell(row, language);
            SCOPED_TRACE("row " + std::to_string(row) + " language " + std::to_string(language));
            EXPECT_FALSE(text.isEmpty());
            EXPECT_EQ(placeholders(text), placeholders(source));
            EXPECT_EQ(text.count(QStringLiteral("\r\n")), source.count(QStringLiteral("\r\n")));
            EXPECT_EQ(text.count(QLatin1Char('\n')), source.count(QLatin1Char('\n')));
            EXPECT_EQ(leadingBlanks(text), leadingBlanks(source));
            EXPECT_EQ(trailingBlanks(text), trailingBlanks(source));
            ++translated;
        }
    }
    EXPECT_EQ(translated, 2 * 611);
}

TEST_F(TextTableTest, temperatureAlarmSummaryIsTranslatedWithAllSixValues)
{
    const std::multiset<QString> six = placeholders(QStringLiteral("%1%2%3%4%5%6"));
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
