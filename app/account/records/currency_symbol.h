#pragma once
// The sign in front of every amount of money the app shows. Only ever "¥":
// forgetting the token or the remembered login sets it back to "¥", which it
// already is, so it is a constant.

#include <QString>

namespace corvanta::account {

inline QString currencySymbol()
{
    return QStringLiteral("¥");
}

}  // namespace corvanta::account
