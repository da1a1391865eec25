#pragma once
// A rule line the user added, with the order key of the list it was found
// through.
//
//   Rule r = base::fromJson<Rule>(json);   // "id" and "value" required
//   Rule s = newRule(row, link.order);

#include <concepts>
#include <cstdint>
#include <optional>

#include <QString>

#include "base/record.h"

namespace corvanta::core {

struct Rule {
    std::int64_t id = 0;
    QString value;  // type, content, target and flags, comma-separated
    std::optional<QString> order;

    static constexpr std::string_view typeName = "Rule";
    static constexpr auto fields = std::tuple{
        base::field("id", &Rule::id).required(),
        base::field("value", &Rule::value).required(),
        base::field("order", &Rule::order),
    };
    bool operator==(const Rule&) const = default;
};

// A row of the rule table, as far as building a Rule needs it.
struct RuleRow {
    std::int64_t id = 0;
    QString value;
};

// Any row type with an id and a rule line will do.
template <typename Row>
concept RuleRowLike = requires(const Row& row) {
    { row.id } -> std::convertible_to<std::int64_t>;
    { row.value } -> std::convertible_to<QString>;
};

// The row's id and value with the order key of the link it was found through.
template <RuleRowLike Row>
Rule newRule(const Row& row, std::optional<QString> order)
{
    return Rule{row.id, row.value, std::move(order)};
}

}  // namespace corvanta::core
