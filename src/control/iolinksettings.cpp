/*
 * Default link settings whose port name MachineEnv gives for the index.
 */
#include "control/iolinksettings.h"

#include "machineenv.h"

IoLinkSettings IoLinkSettings::forComPort(int comPortIndex)
{
    IoLinkSettings settings;
    settings.portName = MachineEnv::ioPortName(comPortIndex);
    return settings;
}
