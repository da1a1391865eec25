#pragma once
// The value of an asynchronous rx node: loading, data or error. Loading and
// error keep the previous data when there was some, so a view can go on
// showing it while a reload runs or after it failed.
//
//   AsyncValue<Scripts> v = container.read(scriptsProvider);
//   if (v.value()) show(*v.value());          // data, or the previous data
//   if (v.isLoading()) showSpinner();
//   if (v.hasError()) showError(v.errorText());

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include <QString>

#include "base/stack_trace.h"

namespace corvanta::base::rx {

template <typename T>
class AsyncValue {
public:
    using ValueType = T;
    enum class Kind { loading, data, error };

    // Loading without previous data.
    AsyncValue() = default;

    static AsyncValue loading(std::optional<T> previous = std::nullopt)
    {
        return AsyncValue(Kind::loading, std::move(previous), nullptr);
    }
    static AsyncValue data(T value) { return AsyncValue(Kind::data, std::move(value), nullptr); }
    static AsyncValue error(std::exception_ptr error, std::optional<T> previous = std::nullopt)
    {
        return AsyncValue(Kind::error, std::move(previous), std::move(error));
    }

    Kind kind() const { return kind_; }
    bool isLoading() const { return kind_ == Kind::loading; }
    bool hasData() const { return kind_ == Kind::data; }
    bool hasError() const { return kind_ == Kind::error; }
    // True when some data is at hand: fresh, or kept from before.
    bool hasValue() const { return value_.has_value(); }
    // Loading again while the previous data is kept.
    bool isRefreshing() const { return kind_ == Kind::loading && value_.has_value(); }

    // The data, or the previous data while loading or after an error.
    const std::optional<T>& value() const { return value_; }
    T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }
    // The data; rethrows the error, or throws std::logic_error while loading
    // without previous data.
    const T& requireValue() const
    {
        if (kind_ == Kind::error)
            std::rethrow_exception(error_);
        if (!value_)
            throw std::logic_error("rx: AsyncValue is still loading");
        return *value_;
    }

    std::exception_ptr error() const { return error_; }
    // The error's what(), or an empty text without an error.
    QString errorText() const
    {
        return error_ ? whatOf(error_) : QString();
    }

    // Loading again, keeping the data at hand.
    AsyncValue toLoading() const { return loading(value_); }
    // Failed, keeping the data at hand.
    AsyncValue toError(std::exception_ptr e) const { return error(std::move(e), value_); }

    // Same kind, equal data (by T's ==) and the same error object.
    bool operator==(const AsyncValue& other) const
    {
        return kind_ == other.kind_ && value_ == other.value_ && error_ == other.error_;
    }

private:
    AsyncValue(Kind kind, std::optional<T> value, std::exception_ptr error)
        : kind_(kind), value_(std::move(value)), error_(std::move(error))
    {
    }

    Kind kind_ = Kind::loading;
    std::optional<T> value_;
    std::exception_ptr error_;
};

namespace detail {
template <typename T>
struct IsAsyncValue : std::false_type {};
template <typename T>
struct IsAsyncValue<AsyncValue<T>> : std::true_type {};
}  // namespace detail

}  // namespace corvanta::base::rx
