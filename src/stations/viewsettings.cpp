/*
 * Returns the loaded settings record, or else one default record built once.
 */
#include "viewsettings.h"

#include "systemparam.h"

const SystemParam &viewSettings()
{
    static const SystemParam defaults = makeDefaultSystemParam();
    return gpSystemParam ? *gpSystemParam : defaults;
}
