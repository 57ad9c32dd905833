#pragma once

#include <QString>

#include <functional>
#include <optional>

// Seam in front of every modal box. Before a box blocks in its own event
// loop it asks here; an answer ends the box at once with that result.
//
// Answers come from a hook a test installs, or from the environment
// variable MOULD_AUTO_ANSWER ("ok" or "cancel") for unattended runs.
// Every box that is answered this way has its text logged.
namespace ModalHook {

// QDialog::Accepted (1) for "ok", QDialog::Rejected (0) for "cancel".
constexpr int kAnswerOk = 1;
constexpr int kAnswerCancel = 0;

// kind names the box class ("Warnbox", "tipbox", ...); text is what it shows.
using Hook = std::function<std::optional<int>(const QString &kind, const QString &text)>;

void install(Hook hook);
void clear();

// The answer for a box about to block, or nothing when it should block.
std::optional<int> consult(const QString &kind, const QString &text);

}  // namespace ModalHook
