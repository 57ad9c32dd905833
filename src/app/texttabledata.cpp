#include "texttable.h"

// Placeholder until the four-language table is loaded from its data file.
void fillTextTable()
{
}
