#pragma once
// Reading the outputs of "route -n get default" and
// "networksetup -listnetworkserviceorder": which network service carries the
// default route. Shared by the system proxy and the system DNS.

#include <optional>

#include <QString>

namespace corvanta::plugins {

// The interface named on the first "interface:" line; empty when there is
// no such line or it holds no name.
QString defaultRouteInterface(const QString& routeOutput);

// The block (blocks are separated by a blank line) whose "Device: " entry is
// exactly device: en1 never matches the block of en10.
std::optional<QString> serviceBlockForDevice(const QString& serviceOrder, const QString& device);

// The whole service name, blanks included, of the block's "(<number>) name"
// line; absent when the block has none.
std::optional<QString> serviceNameInBlock(const QString& block);

}  // namespace corvanta::plugins
