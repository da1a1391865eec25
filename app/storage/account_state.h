#pragma once
// The signed-in account between pages: the user's record and subscription
// as last fetched from the panel, the client configuration host discovery
// holds, and two signals whose every inversion makes their listeners
// reload. Never seeded, never stored.
//
//   c.notifier(subscribeInfoProvider).setState(fetched);      // a whole record, shared
//   c.notifier(accountRefreshSignalProvider).toggleRefreshSignal();
//   co_await c.notifier(subscribeInfoProvider).refreshSubscribeInfo(getSubscribeInfo);
//   c.notifier(accountBadgeState).updateFromTickets(tickets);  // the tiles' badges
//   c.read(clientConfigProvider);   // the resolver's currentClientConfig, or none

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QString>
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

// The badges of the account centre's tiles; -1 is not known yet.
struct AccountBadge {
    std::int64_t orderCount = -1;  // orders waiting for payment
    std::int64_t ticketCount = -1;  // pending tickets
    bool hasTicketReply = false;  // a pending ticket has a reply

    bool operator==(const AccountBadge&) const = default;
};

// Each write replaces the whole badge; an equal one tells nobody.
class AccountBadgeNotifier : public rx::Notifier<AccountBadge> {
public:
    AccountBadge build(rx::Ref&) override { return {}; }

    void setOrderCount(std::int64_t count)
    {
        AccountBadge next = state();
        next.orderCount = count;
        setState(next);
    }
    void setTicketCount(std::int64_t count)
    {
        AccountBadge next = state();
        next.ticketCount = count;
        setState(next);
    }
    void setHasTicketReply(bool reply)
    {
        AccountBadge next = state();
        next.hasTicketReply = reply;
        setState(next);
    }
    void resetBadges() { setState(AccountBadge{}); }

    // From the ticket list: the count of pending tickets (status 0) and
    // whether one of them has a reply (replyStatus 1). Any range of records
    // with those two fields.
    template <typename Tickets>
    void updateFromTickets(const Tickets& tickets)
    {
        AccountBadge next = state();
        next.ticketCount = 0;
        next.hasTicketReply = false;
        for (const auto& ticket : tickets) {
            if (ticket.status != 0)
                continue;
            ++next.ticketCount;
            next.hasTicketReply = next.hasTicketReply || ticket.replyStatus == 1;
        }
        setState(next);
    }
};

// Whether the account's subscription can be used, and what to tell the user.
struct AccountStatus {
    bool ok = false;
    std::optional<QString> message;

    static AccountStatus usable() { return {true, std::nullopt}; }
    bool operator==(const AccountStatus&) const = default;
};

// Writers replace the whole status; it starts not usable, without a message.
class AccountStatusNotifier : public rx::Notifier<AccountStatus> {
public:
    AccountStatus build(rx::Ref&) override { return {}; }
    void setStatus(AccountStatus status) { setState(std::move(status)); }
};

inline const rx::NotifierNode<UserInfoNotifier> userInfoProvider{"userInfoProvider"};
inline const rx::NotifierNode<SubscribeInfoNotifier> subscribeInfoProvider{"subscribeInfoProvider"};
inline const rx::NotifierNode<ClientConfigNotifier> clientConfigProvider{"clientConfigProvider"};
inline const rx::NotifierNode<AccountRefreshSignalNotifier> accountRefreshSignalProvider{"accountRefreshSignalProvider"};
inline const rx::NotifierNode<LoginSuccessSignalNotifier> loginSuccessSignalProvider{"loginSuccessSignalProvider"};
inline const rx::NotifierNode<AccountBadgeNotifier> accountBadgeState{"accountBadgeState"};
inline const rx::NotifierNode<AccountStatusNotifier> accountStatusProvider{"accountStatusProvider"};

}  // namespace corvanta::storage

// These providers' node code is compiled once, in the node_instances files,
// instead of in every file that reads one of them.
namespace corvanta::base::rx {
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::AccountBadgeNotifier>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::AccountRefreshSignalNotifier>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::AccountStatusNotifier>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::ClientConfigNotifier>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::LoginSuccessSignalNotifier>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::SubscribeInfoNotifier>);
CORVANTA_RX_EXTERN_NODE(NotifierNode<storage::UserInfoNotifier>);
}  // namespace corvanta::base::rx
