#pragma once
// A widget-local value with change listeners whose lifetime is a QObject's:
// a listener ends with its owner, never dangles.
//
//   ValueNotifier<QColor> color{Qt::red};
//   color.listen(this, [this](const QColor& c) { update(); });
//   color.set(Qt::blue);     // the listener runs

#include <functional>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>

namespace corvanta::widgets {

template <typename T>
class ValueNotifier {
public:
    explicit ValueNotifier(T value = T{}) : value_(std::move(value)) {}
    ValueNotifier(const ValueNotifier&) = delete;
    ValueNotifier& operator=(const ValueNotifier&) = delete;

    const T& value() const { return value_; }

    // Listeners run when the new value differs from the old one.
    void set(T value)
    {
        if (value == value_)
            return;
        value_ = std::move(value);
        notify();
    }

    // callback(value) after every change while owner lives.
    void listen(QObject* owner, std::function<void(const T&)> callback)
    {
        listeners_.push_back({QPointer<QObject>(owner), std::move(callback)});
    }

    int listenerCount()
    {
        prune();
        return static_cast<int>(listeners_.size());
    }

private:
    struct Listener {
        QPointer<QObject> owner;
        std::function<void(const T&)> callback;
    };

    void prune()
    {
        std::erase_if(listeners_, [](const Listener& l) { return l.owner.isNull(); });
    }

    void notify()
    {
        prune();
        // A listener may add listeners or change the value: run over a copy.
        const std::vector<Listener> current = listeners_;
        for (const Listener& l : current)
            if (!l.owner.isNull())
                l.callback(value_);
    }

    T value_;
    std::vector<Listener> listeners_;
};

}  // namespace corvanta::widgets
