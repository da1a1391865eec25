#pragma once
// The three messages of the core protocol, one JSON object a line: a request
// (Action), a reply or pushed event as read (ActionResult), and a pushed
// event (CoreEvent). A reply whose id is the empty text is an event.
//
//   base::Json line = base::toJson(Action{ActionMethod::getIsInit, {}, id});
//   // {"method":"getIsInit","data":null,"id":"getIsInit#..."}
//   auto result = base::fromJson<ActionResult>(parsed);   // no "code": success

#include <optional>

#include <QString>

#include "base/json.h"
#include "base/record.h"
#include "core/enums.h"

namespace corvanta::core {

struct Action {
    ActionMethod method = ActionMethod::message;
    base::Json data;  // null when absent
    QString id;

    static constexpr std::string_view typeName = "Action";
    static constexpr auto fields = std::tuple{
        base::field("method", &Action::method).required(),
        base::field("data", &Action::data),
        base::field("id", &Action::id),
    };
    bool operator==(const Action&) const = default;
};

struct ActionResult {
    ActionMethod method = ActionMethod::message;
    base::Json data;
    std::optional<QString> id;
    ResultType code = ResultType::success;

    static constexpr std::string_view typeName = "ActionResult";
    static constexpr auto fields = std::tuple{
        base::field("method", &ActionResult::method).required(),
        base::field("data", &ActionResult::data),
        base::field("id", &ActionResult::id),
        base::field("code", &ActionResult::code),
    };
    bool operator==(const ActionResult&) const = default;
};

struct CoreEvent {
    CoreEventType type = CoreEventType::log;
    base::Json data;

    static constexpr std::string_view typeName = "CoreEvent";
    static constexpr auto fields = std::tuple{
        base::field("type", &CoreEvent::type).required(),
        base::field("data", &CoreEvent::data),
    };
    bool operator==(const CoreEvent&) const = default;
};

}  // namespace corvanta::core
