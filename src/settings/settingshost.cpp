/*
 * Keeps the single registered SettingsHost pointer, null until one is set.
 */
#include "settings/settingshost.h"

namespace {

SettingsHost *registeredHost = nullptr;

}  // namespace

SettingsHost *settingsHost()
{
    return registeredHost;
}

void setSettingsHost(SettingsHost *host)
{
    registeredHost = host;
}
