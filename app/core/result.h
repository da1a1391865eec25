#pragma once
// Success with data, or an error with a message.
//
//   auto ok = Result<base::Json>::success(data);
//   auto failed = Result<base::Json>::error(QStringLiteral("bad config"));
//   if (failed.type == ResultType::error) show(failed.message);

#include <optional>
#include <utility>

#include <QString>

#include "base/record.h"
#include "core/enums.h"

namespace corvanta::core {

template <typename T>
struct Result {
    std::optional<T> data;
    ResultType type = ResultType::success;
    QString message;

    static Result success(T value) { return Result{std::move(value), ResultType::success, {}}; }
    static Result error(QString text) { return Result{std::nullopt, ResultType::error, std::move(text)}; }

    bool isSuccess() const { return type == ResultType::success; }

    using TypeArguments = std::tuple<T>;
    static constexpr std::string_view typeName = "Result";
    static constexpr auto fields = std::tuple{
        base::field("data", &Result::data),
        base::field("type", &Result::type),
        base::field("message", &Result::message),
    };
    bool operator==(const Result&) const = default;
};

}  // namespace corvanta::core
