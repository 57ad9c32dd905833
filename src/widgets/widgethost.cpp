/*
 * Keeps the installed host in a function-local static; when none is installed, widgetHost falls
 * back to a function-local PlainWidgetHost.
 */
#include "widgets/widgethost.h"

namespace {

WidgetHost *&installedHost()
{
    static WidgetHost *host = nullptr;
    return host;
}

}  // namespace

WidgetHost *widgetHost()
{
    static PlainWidgetHost plain;
    WidgetHost *host = installedHost();
    return host ? host : &plain;
}

void setWidgetHost(WidgetHost *host)
{
    installedHost() = host;
}
