// Entry point of the web tests: as the test main, with the web pages
// registered as the application registers them.

#include <QApplication>
#include <gtest/gtest.h>

#include "base/log.h"
#include "shell/app_log_sink.h"
#include "web_library.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("CorvantaWebTests"));
    corvanta::shell::installAppLogPrefix();
    corvanta::base::setConsoleLogging(qEnvironmentVariableIsSet("CORVANTA_TEST_LOG"));
    corvanta::commerce::test::registerTestWebPages();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
