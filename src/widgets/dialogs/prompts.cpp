/*
 * Each helper builds a box, sets its text and runs its exec; a warning ignores the result, and a
 * confirmation is true only on Accepted.
 */
#include "widgets/dialogs/prompts.h"

#include "widgets/dialogs/tipbox.h"
#include "widgets/dialogs/warnbox.h"

namespace {

constexpr int kCancelAndOk = 2;

}  // namespace

void showWarning(const QString &text, QWidget *parent)
{
    Warnbox box(parent);
    box.setText(text);
    box.exec();
}

bool askConfirmation(const QString &text, QWidget *parent)
{
    tipbox box(kCancelAndOk, parent);
    box.setText(text);
    return box.exec() == QDialog::Accepted;
}
