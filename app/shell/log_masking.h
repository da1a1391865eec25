#pragma once
// Display masking of the core's log lines: generated-looking domain names in
// DNS lines, public IPv4 addresses and bracketed IPv6 addresses are partly
// starred. Lines are stored as received; views mask them when shown.
//
//   maskCoreLogLine("[DNS] resolve a1b2c3d4e5.xyz --> 203.0.113.77")
//     == "[DNS] resolve **** --> 203.***.***.*7"

#include <QString>

namespace corvanta::shell {

QString maskCoreLogLine(const QString& text);

// Whether a looked-up domain looks generated enough to hide (a score of 4 or
// more); well-known services and local names never are.
bool shouldMaskDomain(const QString& domain);

// 127/8, 10/8, 172.16/12 and 192.168/16.
bool isPrivateIpv4(const QString& address);

// Keeps the first octet and the last digit: "203.***.***.*7".
QString maskIpv4(const QString& address);

// Keeps the first group: "2001:****:****:****".
QString maskIpv6(const QString& inner);

}  // namespace corvanta::shell
