#pragma once
// The signed-in account between pages: the user's record and subscription
// as last fetched from the panel, the client configuration host discovery
// holds, and two signals whose every inversion makes their listeners
// reload. Never seeded, never stored.
//
//   c.notifier(subscribeInfoProvider).setState(fetched);      // a whole record, shared
//   c.notifier(accountRefreshSignalProvider).toggleRefreshSignal();
//   co_await c.notifier(subscribeInfoProvider).refreshSubscribeInfo(getSubscribeInfo);
//   c.read(clientConfigProvider);   // the resolver's currentClientConfig, or none

#include <exception>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/rx.h"

namespace corvanta::account {
struct UserInfo;
struct SubscribeInfo;
struct ClientConfig;
}  // namespace corvanta::account

namespace corvanta::storage {

namespace rx = base::rx;

// Holds the last record or none. Records are shared and compared by
// identity: the very same record tells nobody, none over none neither.
template <typename T>
class HeldValueNotifier : public rx::Notifier<std::shared_ptr<const T>> {
public:
    using Fetch = std::function<QCoro::Task<std::shared_ptr<const T>>()>;

    std::shared_ptr<const T> build(rx::Ref&) override { return nullptr; }
    void clearHeldValue() { this->setState(nullptr); }

protected:
    // The fetched record, or none on any failure (not reported). The
    // notifier lives as long as its container; keep the container alive
    // while this runs.
    QCoro::Task<> refreshWith(Fetch fetch)
    {
        std::shared_ptr<const T> fetched;
        try {
            auto task = fetch();
            fetched = co_await std::move(task);
        } catch (...) {
            fetched = nullptr;
        }
        this->setState(std::move(fetched));
    }
};

class UserInfoNotifier : public HeldValueNotifier<account::UserInfo> {};

class SubscribeInfoNotifier : public HeldValueNotifier<account::SubscribeInfo> {
public:
    // fetch: the panel's getSubscribeInfo, its answer's data.
    QCoro::Task<> refreshSubscribeInfo(Fetch fetch) { return refreshWith(std::move(fetch)); }
};

// Written by the host resolver only (each change of its currentClientConfig).
class ClientConfigNotifier : public HeldValueNotifier<account::ClientConfig> {};

class RefreshSignalNotifier : public rx::Notifier<bool> {
public:
    bool build(rx::Ref&) override { return false; }
    void toggleRefreshSignal() { setState(!state()); }
};

class AccountRefreshSignalNotifier : public RefreshSignalNotifier {};
class LoginSuccessSignalNotifier : public RefreshSignalNotifier {};

inline const rx::NotifierNode<UserInfoNotifier> userInfoProvider{"userInfoProvider"};
inline const rx::NotifierNode<SubscribeInfoNotifier> subscribeInfoProvider{"subscribeInfoProvider"};
inline const rx::NotifierNode<ClientConfigNotifier> clientConfigProvider{"clientConfigProvider"};
inline const rx::NotifierNode<AccountRefreshSignalNotifier> accountRefreshSignalProvider{"accountRefreshSignalProvider"};
inline const rx::NotifierNode<LoginSuccessSignalNotifier> loginSuccessSignalProvider{"loginSuccessSignalProvider"};

}  // namespace corvanta::storage
