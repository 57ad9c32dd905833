#include "viewglobals.h"

int ImageSource = SourceNone;
QString TemplateTime;
int ShareHintPending = 1;
