/*
 * Decides whether a modal box should block: the hook set by install() is asked first, then
 * MOULD_AUTO_ANSWER, and any answer is logged.
 */
#include "modalhook.h"

#include <QtGlobal>

namespace ModalHook {
namespace {

Hook &installedHook()
{
    static Hook hook;
    return hook;
}

std::optional<int> environmentAnswer()
{
    // Read on every call, trimmed and lower-cased, so " OK " counts; any other value leaves the
    // box to block.
    const QString answer = qEnvironmentVariable("MOULD_AUTO_ANSWER").trimmed().toLower();
    if (answer == QLatin1String("ok"))
        return kAnswerOk;
    if (answer == QLatin1String("cancel"))
        return kAnswerCancel;
    return std::nullopt;
}

}  // namespace

void install(Hook hook)
{
    installedHook() = std::move(hook);
}

void clear()
{
    installedHook() = nullptr;
}

std::optional<int> consult(const QString &kind, const QString &text)
{
    // Boxes only open in the GUI thread, so the hook needs no lock.
    std::optional<int> answer;
    if (installedHook())
        answer = installedHook()(kind, text);
    // A hook that returns nothing falls through to the environment variable.
    if (!answer)
        answer = environmentAnswer();
    if (answer)
        qInfo("%s answered %s: %s", qUtf8Printable(kind),
              *answer == kAnswerOk ? "ok" : "cancel", qUtf8Printable(text));
    return answer;
}

}  // namespace ModalHook
