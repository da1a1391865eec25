#pragma once
// JSON reading for core lines. The ordered JSON type looks every new key up
// among the earlier ones, so a proxy map of 20,000 entries costs seconds to
// build; this reader appends keys through a hash index instead, with the
// same result (a repeated key keeps its first position and its last value)
// and the same depth cap.
//
//   base::Json reply = parseCoreJson(line);   // base::JsonError when invalid

#include <string_view>

#include "base/json.h"

namespace corvanta::core {

base::Json parseCoreJson(std::string_view text);

}  // namespace corvanta::core
