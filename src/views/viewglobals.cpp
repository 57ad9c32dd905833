#include "viewglobals.h"

int ImageSource = SourceNone;
int TemplateCount = 0;
QString TemplateTime;
int ShareHintPending = 1;
