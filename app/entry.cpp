// The one symbol the application library exports.

#include <QMainWindow>

#include "base/host_bridge.h"
#include "shell/host_method_channel.h"
#include "shell/start_app.h"

extern "C" __attribute__((visibility("default"))) void corvantaAppMain(QMainWindow* window,
                                                                       corvanta::base::HostBridge* bridge)
{
    corvanta::shell::installHostBridge(bridge);
    corvanta::shell::startApplication(window);
}
