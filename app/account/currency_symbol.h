#pragma once
// The sign in front of every amount of money the app shows.

#include <QString>

namespace corvanta::account {

inline QString currencySymbol()
{
    return QStringLiteral("¥");
}

}  // namespace corvanta::account
