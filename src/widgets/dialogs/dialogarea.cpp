#include "dialogarea.h"

int DialogAreaWidth = kDefaultDialogAreaWidth;
int DialogAreaHeight = kDefaultDialogAreaHeight;
