// Entry point of the web tests: as the test main, with the context sharing
// WebEngine needs set before the application object.

#include <QApplication>
#include <gtest/gtest.h>

#include "base/log.h"
#include "commerce/web_pages.h"
#include "shell/app_log_sink.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("CorvantaWebTests"));
    corvanta::shell::installAppLogPrefix();
    corvanta::base::setConsoleLogging(qEnvironmentVariableIsSet("CORVANTA_TEST_LOG"));
    corvanta::commerce::registerWebPages();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
