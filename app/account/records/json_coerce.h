#pragma once
// Lenient readers for loosely typed panel values: each turns any JSON value
// into an integer or a text and never fails. They differ only in what they
// accept, one row each of the table in json_coerce.cpp:
//
//   coerceJsonInt("0x1F") == 31;     readJsonFlagInt(2.9) == 0;
//   readJsonNumericInt("7") == 0;    readJsonString(3.0) == "3.0";
//
// A text counts as an integer when, blanks around it ignored, it is an
// optional sign and decimal digits, or a sign, "0x" and hexadecimal digits,
// within 64 bits ("12.5" is none). Numbers outside 64 bits count as none.

#include <cstdint>
#include <optional>

#include <QString>

#include "base/json.h"

namespace corvanta::account {

// null: none; numbers truncated; true/false 1/0; texts parsed; else none.
std::optional<std::int64_t> coerceJsonInt(const base::Json& value);
// As coerceJsonInt, but true/false give none.
std::optional<std::int64_t> readJsonIntOrNull(const base::Json& value);
// readJsonIntOrNull with 0 for none.
std::int64_t readJsonIntOr(const base::Json& value);
// coerceJsonInt with 0 for none.
std::int64_t readJsonIntLoose(const base::Json& value);
// Numbers and true/false only; texts are not parsed (0).
std::int64_t readJsonNumericInt(const base::Json& value);
// Integers, true/false and parsed texts; a fractional number gives 0.
std::int64_t readJsonFlagInt(const base::Json& value);
// The value's text form: null "", numbers in decimal (a fraction keeps its
// point: "3.0"), "true"/"false", texts as they are, lists and objects as
// compact JSON.
QString readJsonString(const base::Json& value);
// As readJsonString, but null gives none.
std::optional<QString> readJsonStringOrNull(const base::Json& value);

// The integer in text by the rule above, or none.
std::optional<std::int64_t> parseJsonIntText(std::string_view text);

}  // namespace corvanta::account
