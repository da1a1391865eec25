/*
 * Matches JSON values against wire names and words the errors that the decode templates throw.
 */
#include "base/enum_traits.h"

namespace corvanta::base {

bool WireName::matches(const Json& value) const
{
    // Numbers compare by value, so wire number 1 matches 1 and 1.0 but not the text "1".
    if (numeric)
        return value.is_number() && value == Json(number);
    // The type check must come first, as get_ref throws on a value that is not a string.
    return value.is_string() && value.get_ref<const std::string&>() == text;
}

namespace detail {

namespace {
std::string joined(const std::vector<std::string>& names)
{
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += names[i];
    }
    return out;
}
}  // namespace

void throwMissingEnumValue(const std::vector<std::string>& supported)
{
    throw std::invalid_argument("A value must be provided. Supported values: " + joined(supported));
}

void throwUnknownEnumValue(const std::string& given, const std::vector<std::string>& supported)
{
    throw std::invalid_argument("`" + given + "` is not one of the supported values: " + joined(supported));
}

std::string enumValueDisplay(const Json& value)
{
    return value.is_string() ? value.get<std::string>() : dumpJsonTextForm(value);
}

}  // namespace detail
}  // namespace corvanta::base
