#pragma once
// The library's side of the window-extension channel "window_ext": the host
// forwards every quit request here as "shouldTerminate", and the listeners
// react. The host is answered at once with an empty reply; reactions are
// started, never awaited.
//
//   windowExt().attach(bridge);          // once, at start-up
//   windowExt().addListener(&listener);  // onShouldTerminate() on a quit request

#include <vector>

#include <QString>

#include "base/host_bridge.h"
#include "base/method_codec.h"

namespace corvanta::plugins {

// Both reactions do nothing unless a listener defines them.
class WindowExtListener {
public:
    virtual ~WindowExtListener() = default;
    virtual void onTaskbarCreated() {}
    virtual void onShouldTerminate() {}
};

class WindowExt {
public:
    static inline const QString channelName = QStringLiteral("window_ext");

    WindowExt() = default;
    ~WindowExt();
    WindowExt(const WindowExt&) = delete;
    WindowExt& operator=(const WindowExt&) = delete;

    // Answers the host's calls on bridge from now on (null: detaches).
    void attach(base::HostBridge* bridge);

    // In registration order; a listener is added once.
    void addListener(WindowExtListener* listener);
    void removeListener(WindowExtListener* listener);

    // Runs over a copy of the list, so a listener that adds or removes one
    // meanwhile never breaks the loop; one removed meanwhile is not called.
    // A quit request that finds no listener (the app is still starting) goes
    // to the first one added later, so it is never lost.
    base::MethodReply handleWindowExtCall(const base::MethodCall& call);

private:
    bool isListening(const WindowExtListener* listener) const;

    base::HostBridge* bridge_ = nullptr;
    std::vector<WindowExtListener*> listeners_;
    bool terminationPending_ = false;
};

// The process-wide plugin.
WindowExt& windowExt();

}  // namespace corvanta::plugins
