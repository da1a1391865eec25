#pragma once
// The landing-proxy page without pixels: the stored list, and the actions
// of the page (choose the active entry, add, edit, delete). Each action
// writes the preference first; a change of the active entry, or an edit or
// deletion of the active one, then restarts the core once so the next setup
// chains the new exit. One action at a time: a second one while the first
// runs is refused. The state may go away while an action waits (the page
// closed): the action then ends without touching it.
//
//   LandingProxyPageState state(std::make_shared<LandingProxyStore>(...), [] { return appController().restartCore(); });
//   co_await state.load();
//   bool done = co_await state.select(item.id);      // stored, then restarted

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "editors/landing/landing_proxy_store.h"

namespace corvanta::editors {

class LandingProxyPageState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LandingProxyPageState)

public:
    using RestartCore = std::function<QCoro::Task<>()>;
    LandingProxyPageState(std::shared_ptr<LandingProxyStore> store, RestartCore restartCore,
                          QObject* parent = nullptr);

    const LandingProxies& proxies() const { return proxies_; }
    bool busy() const { return busy_; }

    QCoro::Task<> load();
    // none: no landing proxy.
    QCoro::Task<bool> select(std::optional<QString> id);
    // An item without an id is added (it gets a new one), else replaced.
    // Each gives false when nothing changed or nothing could be stored.
    QCoro::Task<bool> save(LandingProxy item);
    QCoro::Task<bool> remove(QString id);

    // A new id for an added item (snowflake digits).
    static QString newId();

signals:
    void changed();

private:
    QCoro::Task<bool> apply(LandingProxies next, bool restart);

    std::shared_ptr<LandingProxyStore> store_;
    RestartCore restartCore_;
    LandingProxies proxies_;
    bool busy_ = false;
};

}  // namespace corvanta::editors
