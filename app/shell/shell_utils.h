#pragma once
// Small helpers the shell offers to the views and the tray: the proxy
// environment text, a random text for load tests of the log view, the
// darkening of a colour and the shared insets.

#include <QColor>
#include <QMarginsF>
#include <QString>
#include <qcoro/qcorotask.h>

#include <vector>

#include "platform/network_interfaces.h"

namespace corvanta::shell {

// "export all_proxy=http://127.0.0.1:<port>".
QString proxyEnvironmentText(int port);

// Puts proxyEnvironmentText(port) on the clipboard as plain text.
QCoro::Task<> copyProxyEnvironment(int port);

// 10 to 190 characters, each an ASCII letter or digit or an ideograph from
// U+4E00 to U+9FA5. Not for secrets: the generator is not cryptographic.
QString randomString();

// Lowers the HSL lightness by amount percent (clamped at 0); 0 or less gives
// the colour unchanged, above 100 opaque black.
QColor darken(const QColor& color, int amount = 10);

// max(1, 1 + (textScale - 1) / 2): larger text gets proportionally more room.
double textScaleAdjustment(double textScale);

// 16, 24, 8, 8 (left, top, right, bottom) and 16 on every side, times the
// adjustment of textScale.
QMarginsF contentInsetsFor(double textScale);
QMarginsF cardInsetsFor(double textScale);

// The shared insets, computed at their first use with the text scale given
// then and kept for the life of the process.
const QMarginsF& contentInsets(double textScale);
const QMarginsF& cardInsets(double textScale);

// The address the dashboard shows for this machine: the first interface with
// an address, preferred ones first (a name containing "wlan" or "wi-fi", or
// en0, eth0), then those with IPv4; its first IPv4 address, else its first.
// Empty without any. Equal interfaces keep the listing's order.
QString pickLocalIpAddress(std::vector<platform::InterfaceEntry> interfaces);
// pickLocalIpAddress over the machine's listing; a listing failure throws.
QString getLocalIpAddress(const platform::NetworkInterfaces& interfaces = platform::networkInterfaces());

}  // namespace corvanta::shell
