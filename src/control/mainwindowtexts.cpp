/*
 * Holds the main-window messages that the interface table has no row for, each in four languages.
 * The private `cells` lookup returns one message's four texts, and `mainWindowText` picks one by
 * language index and converts it from UTF-8. The one-argument overload passes `Language` as the
 * index.
 */
#include "control/mainwindowtexts.h"

#include "base/texttable.h"

#include <array>

namespace {

using Cells = std::array<const char *, kLanguageCount>;

// Simplified Chinese, English, Traditional Chinese, Japanese.
Cells cells(MainWindowText which)
{
    // Each case returns the four texts in the column order given by the comment above, so an index
    // into the returned array selects the language.
    switch (which) {
    case MainWindowText::LinkDown:
        return {"IO板未连接", "IO board not connected", "IO板未連接", "IOボード未接続"};
    case MainWindowText::LinkLost:
        return {"警告：IO板通讯中断，请检查连线！", "Warning: IO board link lost, please check the connection!",
                "警告：IO板通訊中斷，請檢查連線！", "警告：IOボードとの通信が切れました。接続を確認してください！"};
    case MainWindowText::LinkRestored:
        return {"IO板通讯恢复", "IO board link restored", "IO板通訊恢復", "IOボードとの通信が復旧しました"};
    case MainWindowText::LinkLate:
        return {"警告：IO板响应迟缓，输入信号已过时，请检查IO板！",
                "Warning: the IO board answers late and its inputs are out of date, please check the board!",
                "警告：IO板回應遲緩，輸入信號已過時，請檢查IO板！",
                "警告：IOボードの応答が遅れ、入力信号が古くなっています。ボードを確認してください！"};
    case MainWindowText::LinkOutputsNotApplied:
        return {"警告：IO板未执行输出指令，请检查IO板！",
                "Warning: the IO board does not apply the outputs, please check the board!",
                "警告：IO板未執行輸出指令，請檢查IO板！",
                "警告：IOボードが出力を反映していません。ボードを確認してください！"};
    case MainWindowText::LinkInterruptedHold:
        return {"IO板通讯中断，本次检测无效：机器已锁定，请打开安全门重新检测",
                "The IO board link was interrupted and this check does not count: the machine is held, open the "
                "safety door to check again",
                "IO板通訊中斷，本次檢測無效：機器已鎖定，請打開安全門重新檢測",
                "IOボードの通信が途切れたため今回の検査は無効です：機械を停止しました。安全扉を開けて再検査してください"};
    case MainWindowText::LinkCheckOwed:
        return {"IO板通讯中断过：通讯恢复后检测合格之前，合模保持禁止",
                "The IO board link was lost: mould close stays blocked until a check after its return passes",
                "IO板通訊中斷過：通訊恢復後檢測合格之前，合模保持禁止",
                "IOボードの通信が途切れました：復旧後の検査に合格するまで型閉めを禁止します"};
    case MainWindowText::CycleNotInspected:
        return {"警告：有一次机器循环未检测（信号在检测结束前到来），合模已禁止",
                "Warning: a machine cycle was not inspected (its signal came before the check ended); mould close "
                "is blocked",
                "警告：有一次機器循環未檢測（信號在檢測結束前到來），合模已禁止",
                "警告：機械サイクルが1回検査されませんでした（検査終了前に信号が来ました）。型閉めを禁止しました"};
    }
    // Reached only by a value outside the listed cases; it then gives an empty text in every
    // language rather than reading past a column.
    return {"", "", "", ""};
}

}  // namespace

QString mainWindowText(MainWindowText which, int language)
{
    // An index below 0 or at or above kLanguageCount would read outside the four-element array, so
    // it falls back to Simplified Chinese instead.
    if (language < 0 || language >= kLanguageCount)
        language = LangSimplifiedChinese;
    // The texts are UTF-8 literals, so they are decoded explicitly rather than through QString's
    // implicit conversion.
    return QString::fromUtf8(cells(which)[static_cast<size_t>(language)]);
}

QString mainWindowText(MainWindowText which)
{
    // Goes through the two-argument overload, so `Language` gets the same range check.
    return mainWindowText(which, Language);
}
