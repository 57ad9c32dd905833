/*
 * Starts at the default size until the main window assigns the real area.
 */
#include "widgets/dialogs/dialogarea.h"

int DialogAreaWidth = kDefaultDialogAreaWidth;
int DialogAreaHeight = kDefaultDialogAreaHeight;
