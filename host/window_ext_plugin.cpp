/*
 * Remembers the most recently constructed plugin and hands it out only while the library has a
 * handler on the channel, so a caller of instance() must check for null before sending.
 */
#include "host/window_ext_plugin.h"

#include "host/host_bridge_impl.h"

namespace corvanta::host {

namespace {
WindowExtPlugin* shared = nullptr;
}

WindowExtPlugin::WindowExtPlugin(HostBridgeImpl& bridge) : bridge_(bridge)
{
    shared = this;
}

WindowExtPlugin::~WindowExtPlugin()
{
    if (shared == this)
        shared = nullptr;
}

WindowExtPlugin* WindowExtPlugin::instance()
{
    return shared && shared->bridge_.hasLibraryHandler(channelName) ? shared : nullptr;
}

void WindowExtPlugin::sendShouldTerminate()
{
    bridge_.invokeLibraryMethod(channelName, {QStringLiteral("shouldTerminate"), nullptr});
}

}  // namespace corvanta::host
