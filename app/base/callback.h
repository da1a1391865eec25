#pragma once
// A shared, copyable function whose equality is identity: two callbacks are
// equal only when they are copies of the same one. Records hold callbacks
// through it so that their defaulted equality and hash still work.
//
//   Callback<void(const QString&)> onSearch = [](const QString& q) { ... };
//   auto copy = onSearch;     // copy == onSearch
//   onSearch(QStringLiteral("dns"));

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace corvanta::base {

template <typename Signature>
class Callback;

template <typename R, typename... Args>
class Callback<R(Args...)> {
public:
    Callback() = default;

    template <typename F>
        requires(!std::is_same_v<std::decay_t<F>, Callback> && std::is_invocable_r_v<R, F&, Args...>)
    Callback(F fn)  // NOLINT: implicit, like std::function
        : fn_(std::make_shared<const std::function<R(Args...)>>(std::move(fn)))
    {
    }

    // Calling an empty callback throws std::bad_function_call.
    R operator()(Args... args) const
    {
        if (!fn_)
            throw std::bad_function_call();
        return (*fn_)(std::forward<Args>(args)...);
    }

    explicit operator bool() const { return fn_ != nullptr; }
    const void* identity() const { return fn_.get(); }
    bool operator==(const Callback&) const = default;

private:
    std::shared_ptr<const std::function<R(Args...)>> fn_;
};

}  // namespace corvanta::base
