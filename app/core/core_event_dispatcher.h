#pragma once
// Pushed core events, delivered as typed records to every registered
// listener, one event at a time, after the step that emitted it.
//
//   class Manager : public CoreEventListener { void onLog(const Log& l) override { ... } };
//   coreEventDispatcher().addListener(&manager);
//   coreEventDispatcher().emitCoreEvent({CoreEventType::crash, "socket done"});

#include <vector>

#include <QObject>
#include <QString>

#include "core/core_messages.h"
#include "core/reported_records.h"

namespace corvanta::core {

// Every handler does nothing unless overridden.
class CoreEventListener {
public:
    virtual ~CoreEventListener() = default;
    virtual void onLog(const Log&) {}
    virtual void onDelay(const Delay&) {}
    virtual void onRequest(const TrackerInfo&) {}
    virtual void onLoaded(const QString& /*providerName*/) {}
    virtual void onCrash(const QString& /*message*/) {}
};

class CoreEventDispatcher : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CoreEventDispatcher)

public:
    explicit CoreEventDispatcher(QObject* parent = nullptr);

    // Queues the event; dropped once the dispatcher is closed.
    void emitCoreEvent(CoreEvent event);
    // In registration order; a listener may be added more than once, and
    // removal takes out one occurrence. A listener must be removed before
    // it is destroyed.
    void addListener(CoreEventListener* listener);
    void removeListener(CoreEventListener* listener);
    void close() { closed_ = true; }

private:
    void dispatchCoreEvent(const CoreEvent& event);

    std::vector<CoreEventListener*> listeners_;
    bool closed_ = false;
};

// The process-wide dispatcher, created on first use.
CoreEventDispatcher& coreEventDispatcher();

}  // namespace corvanta::core
