/*
 * Toggles the run lamp's level each tick; a stopped tick forces it lit.
 */
#include "control/statuslampblink.h"

int StatusLampBlink::nextLevel(bool stopped)
{
    lit = stopped ? true : !lit;
    return lit ? 1 : 0;
}
