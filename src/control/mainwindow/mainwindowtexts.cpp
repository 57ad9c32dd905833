/*
 * Looks up the main window's IO-link messages by message and language, one column per language in
 * the order given below.
 */
#include "mainwindowtexts.h"

#include "texttable.h"

#include <array>

namespace {

using Cells = std::array<const char *, kLanguageCount>;

// Simplified Chinese, English, Traditional Chinese, Japanese.
Cells cells(MainWindowText which)
{
    switch (which) {
    case MainWindowText::LinkDown:
        return {"IO板未连接", "IO board not connected", "IO板未連接", "IOボード未接続"};
    case MainWindowText::LinkLost:
        return {"警告：IO板通讯中断，请检查连线！", "Warning: IO board link lost, please check the connection!",
                "警告：IO板通訊中斷，請檢查連線！", "警告：IOボードとの通信が切れました。接続を確認してください！"};
    case MainWindowText::LinkRestored:
        return {"IO板通讯恢复", "IO board link restored", "IO板通訊恢復", "IOボードとの通信が復旧しました"};
    }
    return {"", "", "", ""};
}

}  // namespace

QString mainWindowText(MainWindowText which, int language)
{
    // Example: language -1 or kLanguageCount reads the LangSimplifiedChinese column instead of
    // indexing outside the array.
    if (language < 0 || language >= kLanguageCount)
        language = LangSimplifiedChinese;
    return QString::fromUtf8(cells(which)[static_cast<size_t>(language)]);
}

QString mainWindowText(MainWindowText which)
{
    // Uses the global Language as it stands at the call.
    return mainWindowText(which, Language);
}
