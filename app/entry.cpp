// The one symbol the application library exports.

#include <QMainWindow>

#include "shell/start_app.h"

extern "C" __attribute__((visibility("default"))) void corvantaAppMain(QMainWindow* window)
{
    corvanta::shell::startApplication(window);
}
