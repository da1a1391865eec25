#include "core/core_event_dispatcher.h"

#include <algorithm>
#include <functional>
#include <variant>

#include "base/record_json.h"

namespace corvanta::core {

namespace {

using Typed = std::variant<Log, Delay, TrackerInfo, QString>;

// Throws when the data does not fit the event's record.
Typed readEventData(const CoreEvent& event)
{
    switch (event.type) {
    case CoreEventType::log:
        return base::fromJson<Log>(event.data);
    case CoreEventType::delay:
        return base::fromJson<Delay>(event.data);
    case CoreEventType::request:
        return base::fromJson<TrackerInfo>(event.data);
    case CoreEventType::loaded:
    case CoreEventType::crash:
        return base::fromJson<QString>(event.data);
    }
    throw std::invalid_argument("unknown core event type");
}

void deliver(CoreEventListener& listener, CoreEventType type, const Typed& data)
{
    switch (type) {
    case CoreEventType::log:
        listener.onLog(std::get<Log>(data));
        break;
    case CoreEventType::delay:
        listener.onDelay(std::get<Delay>(data));
        break;
    case CoreEventType::request:
        listener.onRequest(std::get<TrackerInfo>(data));
        break;
    case CoreEventType::loaded:
        listener.onLoaded(std::get<QString>(data));
        break;
    case CoreEventType::crash:
        listener.onCrash(std::get<QString>(data));
        break;
    }
}

}  // namespace

CoreEventDispatcher::CoreEventDispatcher(QObject* parent) : QObject(parent) {}

void CoreEventDispatcher::emitCoreEvent(CoreEvent event)
{
    if (closed_)
        return;
    // Queued calls run in the order they were posted: events keep theirs.
    QMetaObject::invokeMethod(
        this, [this, event = std::move(event)] { dispatchCoreEvent(event); }, Qt::QueuedConnection);
}

void CoreEventDispatcher::addListener(CoreEventListener* listener)
{
    listeners_.push_back(listener);
}

void CoreEventDispatcher::removeListener(CoreEventListener* listener)
{
    const auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end())
        listeners_.erase(it);
}

void CoreEventDispatcher::dispatchCoreEvent(const CoreEvent& event)
{
    // Changes to the list made while handling take effect from the next event.
    const std::vector<CoreEventListener*> listeners = listeners_;
    for (CoreEventListener* listener : listeners) {
        try {
            // Read per listener: a listener must not see another's copy.
            const Typed data = readEventData(event);
            deliver(*listener, event.type, data);
        } catch (...) {
            // Data that does not fit, or a failing listener: the others still get it.
        }
    }
}

CoreEventDispatcher& coreEventDispatcher()
{
    static auto* dispatcher = new CoreEventDispatcher;
    return *dispatcher;
}

}  // namespace corvanta::core
