/*
 * Only a flip of the open state is reported; the first opening alone is Connected.
 */
#include "control/iolinkwatch.h"

IoLinkWatch::Change IoLinkWatch::update(bool nowOpen)
{
    if (nowOpen == open)
        return Change::None;
    open = nowOpen;
    if (!nowOpen)
        return Change::Lost;
    const bool first = !opened;
    opened = true;
    return first ? Change::Connected : Change::Restored;
}
