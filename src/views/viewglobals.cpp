/*
 * Defines the shared view values; ImageSource starts at SourceNone.
 */
#include "viewglobals.h"

std::atomic<int> ImageSource{SourceNone};
QString TemplateTime;
int ShareHintPending = 1;
