#include "prompts.h"

#include "tipbox.h"
#include "warnbox.h"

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
