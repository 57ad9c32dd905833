/*
 * Keeps the one registered maintenance host in a file-local pointer, null until set.
 */
#include "settings/maintenancehost.h"

namespace {

MaintenanceHost *registeredHost = nullptr;

}  // namespace

MaintenanceHost *maintenanceHost()
{
    return registeredHost;
}

void setMaintenanceHost(MaintenanceHost *host)
{
    registeredHost = host;
}
