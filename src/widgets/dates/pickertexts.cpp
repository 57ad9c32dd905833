/*
 * Turns each PickerText into a string for a language index. Confirm and Cancel come from rows of
 * the shared text table through textRow. Every other text comes from a four-cell entry kept here,
 * with the language index used directly as the cell index. An out-of-range language falls back to
 * Simplified Chinese, both for texts and for locales. rangeErrorText splits the range error at its
 * line break and inserts the missing-time notes between the two halves.
 */
#include "widgets/dates/pickertexts.h"

#include "base/texttable.h"

#include <QLocale>
#include <QStringList>

#include <array>

namespace {

// Rows of the shared text table, used only for Confirm and Cancel.
constexpr int kConfirmRow = 121;
constexpr int kCancelRow = 124;

using Cells = std::array<const char *, kLanguageCount>;

// Simplified Chinese, English, Traditional Chinese, Japanese.
Cells cells(PickerText which)
{
    // Cell order must follow the language constants, because pickerText indexes the array with the
    // language value.
    switch (which) {
    case PickerText::Clear:
        return {"清空", "Clear", "清空", "クリア"};
    case PickerText::StartDate:
        return {"开始日期", "Start date", "開始日期", "開始日"};
    case PickerText::StartTime:
        return {"开始时间", "Start time", "開始時間", "開始時刻"};
    case PickerText::EndDate:
        return {"结束日期", "End date", "結束日期", "終了日"};
    case PickerText::EndTime:
        return {"结束时间", "End time", "結束時間", "終了時刻"};
    case PickerText::ModifyDate:
        return {"修改日期", "New date", "修改日期", "日付変更"};
    case PickerText::ModifyTime:
        return {"修改时间", "New time", "修改時間", "時刻変更"};
    case PickerText::RangeError:
        return {"日期检索错误!\n是否重新检索", "The date range is wrong!\nChoose again?", "日期檢索錯誤!\n是否重新檢索",
                "日付の範囲が正しくありません!\n選び直しますか"};
    case PickerText::StartTimeMissing:
        return {"未选择开始时间，按 00:00:00 计", "No start time chosen: 00:00:00 is taken", "未選擇開始時間，按 00:00:00 計",
                "開始時刻が未選択のため 00:00:00 とします"};
    case PickerText::EndTimeMissing:
        return {"未选择结束时间，按 00:00:00 计", "No end time chosen: 00:00:00 is taken", "未選擇結束時間，按 00:00:00 計",
                "終了時刻が未選択のため 00:00:00 とします"};
    case PickerText::HourUnit:
        return {"时", "h", "時", "時"};
    case PickerText::MinuteUnit:
        return {"分", "min", "分", "分"};
    case PickerText::SecondUnit:
        return {"秒", "s", "秒", "秒"};
    case PickerText::CalendarDateFormat:
        return {"yyyy年MM月dd日", "yyyy-MM-dd", "yyyy年MM月dd日", "yyyy年MM月dd日"};
    // Confirm and Cancel never reach here through pickerText; any other case not listed also ends
    // with empty strings.
    case PickerText::Confirm:
    case PickerText::Cancel:
        break;
    }
    return {"", "", "", ""};
}

// For example, -1 or 4 both become LangSimplifiedChinese, so indexing a cell can never leave the
// array.
int checkedLanguage(int language)
{
    return language >= 0 && language < kLanguageCount ? language : LangSimplifiedChinese;
}

}  // namespace

QString pickerText(PickerText which, int language)
{
    language = checkedLanguage(language);
    switch (which) {
    case PickerText::Confirm:
        return textRow(kConfirmRow, language);
    case PickerText::Cancel:
        return textRow(kCancelRow, language);
    default:
        // The cell is read as UTF-8.
        return QString::fromUtf8(cells(which)[static_cast<size_t>(language)]);
    }
}

QString pickerText(PickerText which)
{
    // Uses the interface language held in Language.
    return pickerText(which, Language);
}

QString rangeErrorText(bool startTimeMissing, bool endTimeMissing)
{
    // Example in English with only startTimeMissing set: "The date range is wrong!", then the
    // start-time note, then "Choose again?".
    const QString error = pickerText(PickerText::RangeError);
    const int split = error.indexOf(QLatin1Char('\n'));
    QStringList lines{error.left(split)};
    if (startTimeMissing)
        lines << pickerText(PickerText::StartTimeMissing);
    if (endTimeMissing)
        lines << pickerText(PickerText::EndTimeMissing);
    lines << error.mid(split + 1);
    return lines.join(QLatin1Char('\n'));
}

QLocale pickerLocale(int language)
{
    // Checked first, so an unknown index gets the Chinese (China) locale.
    switch (checkedLanguage(language)) {
    case LangEnglish:
        return QLocale(QLocale::English, QLocale::UnitedStates);
    case LangTraditionalChinese:
        return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    case LangJapanese:
        return QLocale(QLocale::Japanese, QLocale::Japan);
    default:
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    }
}
