/*
 * Keeps one registered view host in a file-level pointer. currentViewState reads that host's
 * state, or a default when none is registered.
 */
#include "views/cameraviewhost.h"

namespace {

CameraViewHost *registeredHost = nullptr;

}  // namespace

CameraViewHost *cameraViewHost()
{
    return registeredHost;
}

void setCameraViewHost(CameraViewHost *host)
{
    registeredHost = host;
}

CameraViewState currentViewState()
{
    return registeredHost ? registeredHost->viewState() : CameraViewState();
}
