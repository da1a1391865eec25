/*
 * Gives the proxy override code one shared fake state, whose fields a test changes through the
 * arrow operator. The destructor sets the source to null and not to the one before, so nested
 * objects would leave none once the inner one goes.
 */
#pragma once
// A ProxyStateSource for tests, installed for the life of the object.

#include <memory>

#include "shell/proxy_override.h"

namespace corvanta::test {

struct FakeProxyState final : shell::ProxyStateSource {
    bool started = false;
    int port = 7890;
    std::optional<QString> ua;

    bool isCoreStarted() const override { return started; }
    int mixedPort() const override { return port; }
    std::optional<QString> globalUa() const override { return ua; }
};

class InstalledProxyState {
public:
    InstalledProxyState() { shell::setProxyStateSource(state_); }
    ~InstalledProxyState() { shell::setProxyStateSource(nullptr); }
    FakeProxyState* operator->() { return state_.get(); }
    std::shared_ptr<FakeProxyState> shared() const { return state_; }

private:
    std::shared_ptr<FakeProxyState> state_ = std::make_shared<FakeProxyState>();
};

}  // namespace corvanta::test
