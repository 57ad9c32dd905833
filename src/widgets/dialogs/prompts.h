#pragma once

#include <QString>

class QWidget;

// The two prompts screens raise most: a warning to close, and a question
// answered with cancel or OK. Both are modal and go through the modal-box
// seam like the boxes they open.

// A Warnbox with `text`.
void showWarning(const QString &text, QWidget *parent = nullptr);
// A tipbox with cancel and OK; true when the operator chose OK.
bool askConfirmation(const QString &text, QWidget *parent = nullptr);
