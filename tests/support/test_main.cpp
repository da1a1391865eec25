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
    const int result = RUN_ALL_TESTS();
    // What a test let go with deleteLater (an HTTP client's manager still
    // holding replies) goes now: its network thread must stop before the
    // application tears down the TLS backend under it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
