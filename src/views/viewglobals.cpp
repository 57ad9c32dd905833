#include "viewglobals.h"

int ImageSource = SourceNone;
int TemplateCount = 0;
QString TemplateTime;
int RoiPageLock = 0;
int ShareHintPending = 1;
