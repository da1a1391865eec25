// Test entry point: a Qt application (offscreen unless told otherwise) around
// GoogleTest.

#include <QApplication>
#include <gtest/gtest.h>

#include "base/log.h"
#include "shell/app_log_sink.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("CorvantaTests"));
    corvanta::shell::installAppLogPrefix();
    corvanta::base::setConsoleLogging(qEnvironmentVariableIsSet("CORVANTA_TEST_LOG"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
