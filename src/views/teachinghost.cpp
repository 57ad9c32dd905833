/*
 * Holds the one registered host in a plain pointer, with no locking.
 */
#include "views/teachinghost.h"

namespace {

TeachingHost *registeredHost = nullptr;

}  // namespace

TeachingHost *teachingHost()
{
    return registeredHost;
}

void setTeachingHost(TeachingHost *host)
{
    registeredHost = host;
}
