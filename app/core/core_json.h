#pragma once
// JSON reading for core lines. The ordered JSON type looks every new key up
// among the earlier ones, so a proxy map of 20,000 entries costs seconds to
// build; this reader appends keys through a hash index instead, with the
// same result (a repeated key keeps its first position and its last value)
// and the same depth cap.
//
//   base::Json reply = parseCoreJson(line);   // base::JsonError when invalid
//
// A configuration map can also be read with its large lists kept as their
// JSON text (a held list): a tree of the proxies costs several times their
// text, and the setup passes them on to config.yaml unread.
//
//   base::Json config = parseCoreJsonKeepingLists(text, 64 * 1024);
//   if (isHeldList(config["proxies"])) expandHeldList(config["proxies"]);

#include <functional>
#include <string_view>

#include "base/json.h"

namespace corvanta::core {

base::Json parseCoreJson(std::string_view text);

// Throws exactly when parseCoreJson would, without building a tree.
void checkCoreJson(std::string_view text);

// The members of text, a JSON object that checkCoreJson accepted, in order:
// each key decoded and its value's text.
void forEachJsonMember(std::string_view object, const std::function<void(std::string key, std::string_view value)>& visit);

// parseCoreJson of text, a JSON object that checkCoreJson accepted; its
// members that are non-empty lists of at least from bytes of text are held.
base::Json parseCoreJsonKeepingLists(std::string_view object, std::size_t from);

// A held list: a binary value holding the JSON text of a non-empty list.
bool isHeldList(const base::Json& value);
// Its text.
std::string_view heldListText(const base::Json& held);
// Each item of a held list, parsed one at a time.
void forEachHeldItem(const base::Json& held, const std::function<void(const base::Json&)>& visit);
// value, when held, replaced by the list it holds.
void expandHeldList(base::Json& value);
// Every held member of object expanded.
void expandHeldLists(base::Json& object);
bool hasHeldLists(const base::Json& object);

}  // namespace corvanta::core
