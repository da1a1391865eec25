#include "platform/web_view_availability.h"

namespace corvanta::platform {

namespace {
bool linked = false;
bool forcedUnavailable = false;
}  // namespace

bool isWebViewAvailable()
{
    return linked && !forcedUnavailable;
}

void markWebViewLinked()
{
    linked = true;
}

void setWebViewForcedUnavailable(bool forced)
{
    forcedUnavailable = forced;
}

}  // namespace corvanta::platform
