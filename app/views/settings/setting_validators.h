#pragma once
// The checks of the settings inputs: each gives the error text, none when
// the text is valid.

#include <array>
#include <optional>

#include <QString>

namespace corvanta::views {

std::optional<QString> keepAliveError(const QString& text);
std::optional<QString> testUrlError(const QString& text);
std::optional<QString> requiredError(const QString& text, const QString& label);

// The ports dialog's fields, in its order: mixed, port, socks, redir, tproxy.
inline constexpr int portFieldCount = 5;
using PortTexts = std::array<QString, portFieldCount>;
QString portLabel(int field);
// Numbers are compared, so "7890" and "07890" conflict; 0 is "not opened"
// for every field but the mixed one.
std::optional<QString> portError(const PortTexts& texts, int field);

}  // namespace corvanta::views
