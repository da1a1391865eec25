#pragma once
// The proxy decision's view of the state container: the core runs while a
// run time is set; the port and the User-Agent come from the current patch.

#include <memory>

#include "base/rx.h"
#include "shell/proxy_override.h"

namespace corvanta::shell {

class StateProxySource final : public ProxyStateSource {
public:
    explicit StateProxySource(std::shared_ptr<base::rx::Container> container) : container_(std::move(container)) {}

    bool isCoreStarted() const override;
    int mixedPort() const override;
    std::optional<QString> globalUa() const override;

private:
    std::shared_ptr<base::rx::Container> container_;
};

}  // namespace corvanta::shell
