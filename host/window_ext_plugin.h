#pragma once
// The host's half of the window-extension channel "window_ext": it exists as
// an instance once the library has registered its handler there, and sends
// "shouldTerminate" (no arguments) to it.

#include <QString>

namespace corvanta::host {

class HostBridgeImpl;

class WindowExtPlugin {
public:
    static inline const QString channelName = QStringLiteral("window_ext");

    explicit WindowExtPlugin(HostBridgeImpl& bridge);
    ~WindowExtPlugin();
    WindowExtPlugin(const WindowExtPlugin&) = delete;
    WindowExtPlugin& operator=(const WindowExtPlugin&) = delete;

    // The shared instance; null until the library listens on the channel.
    static WindowExtPlugin* instance();

    void sendShouldTerminate();

private:
    HostBridgeImpl& bridge_;
};

}  // namespace corvanta::host
