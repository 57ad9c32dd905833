#pragma once

#include "settings/paramgroups.h"

#include <QString>

class QWidget;
class SystemParamDialog;

// The group operations as the advanced page runs them: each asks the
// operator, reports refusals and failures in a box, and works through
// ParamGroups (backup, delete) or the main window's group switch (restore).
namespace ParamGroupActions {

// Stores and applies the dialog's pages, then backs up under `name`. The
// group's index afterwards (also the active record's group, saved in
// "sysadd.txt"), or -1 when refused, declined or failed.
int backup(QWidget *page, SystemParamDialog *dialog, const QString &name,
           const ParamGroups::Folders &folders = ParamGroups::Folders());

// Restores group `name` and restarts the program on it; false when
// declined, refused or failed (the working files are then untouched).
bool restore(QWidget *page, const QString &name, const ParamGroups::Folders &folders = ParamGroups::Folders());

// Deletes group `name`; false when declined, refused or failed.
bool remove(QWidget *page, const QString &name, const ParamGroups::Folders &folders = ParamGroups::Folders());

}  // namespace ParamGroupActions
