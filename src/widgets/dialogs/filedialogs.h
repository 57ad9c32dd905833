#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The program's file and folder choosers: Qt's own dialog (the same on
// every panel), in the dark look of the other boxes, with the panel's font
// at a size a finger can hit, filling the dialog area less a margin.

// Styles, labels and sizes `dialog` so; call it after the file mode is set.
void styleFileDialog(QFileDialog &dialog);

// An existing folder, starting in `startFolder`; empty when cancelled.
QString chooseFolder(QWidget *parent, const QString &caption, const QString &startFolder = QString());

// An existing file in `folder` matching `nameFilter`; empty when cancelled.
QString chooseFile(QWidget *parent, const QString &caption, const QString &folder, const QString &nameFilter);
