/*
 * Answers each query by reading the container at the moment of the call; nothing is cached, so a
 * changed port or User-Agent counts from the next call.
 */
#include "shell/state_proxy_source.h"

#include "storage/config_providers.h"
#include "storage/core_state.h"

namespace corvanta::shell {

bool StateProxySource::isCoreStarted() const
{
    return container_->read(storage::isStartProvider);
}

int StateProxySource::mixedPort() const
{
    return container_->read(storage::patchClashConfigProvider).mixedPort;
}

std::optional<QString> StateProxySource::globalUa() const
{
    return container_->read(storage::patchClashConfigProvider).globalUa;
}

}  // namespace corvanta::shell
