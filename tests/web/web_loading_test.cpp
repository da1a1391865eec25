// The web library as the application loads it: over the application
// library, when the first web page opens. Until then neither WebEngine nor
// an OpenGL driver is in the process.

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include "base/log.h"
#include "commerce/payment_web_view_opener.h"
#include "commerce/web_pages.h"
#include "platform/web_view_availability.h"
#include "support/run_task.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"

namespace corvanta::commerce::test {
namespace {

using namespace std::chrono_literals;

// The libraries of the web engine and of an OpenGL driver now mapped.
QStringList mappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // An unreadable map gives one entry of text instead of an empty list, so the checks that
    // expect "" fail rather than pass without having looked.
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    static const QStringList heavy = {QStringLiteral("libQt6WebEngine"), QStringLiteral("libcorvanta_web"),
                                      QStringLiteral("_dri.so"),         QStringLiteral("libLLVM"),
                                      QStringLiteral("libGLX_mesa"),     QStringLiteral("libEGL_mesa")};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // The path starts at the first slash of a maps line. An anonymous mapping has none:
        // mid(-1) then gives the whole line, which the slash test below drops.
        const QString path = QString::fromUtf8(line.mid(line.indexOf('/')));
        // One library is mapped in several segments, each with its own line; the last condition
        // keeps its path once.
        for (const QString& name : heavy)
            if (line.contains('/') && path.contains(name) && !found.contains(path))
                found << path;
    }
    return found;
}

// Empty when none is mapped; else their names, for the failure message.
std::string mappedHeavyLibraries()
{
    return mappedLibraries().join(QStringLiteral(", ")).toStdString();
}

// One page for every request: a full green body.
class GreenPageServer {
public:
    GreenPageServer()
    {
        // With no port given the system picks a free one, which url() reads back; call url() only
        // after this.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            // One signal may stand for several waiting connections, so take them until null.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                                  "<html><body style=\"margin:0;background:#00c853;height:2000px\"></body></html>");
                    // Closes only once the written bytes are out. The reply has no Content-Length,
                    // so the close is also what marks the end of the body.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/pay").arg(server_.serverPort()); }

private:
    QTcpServer server_;
};

// Samples every eighth pixel of the lower half and stops at the first exact match with the body
// colour of GreenPageServer. A grab 600 high is read from y = 300.
bool showsGreen(QWidget* widget)
{
    const QImage shot = widget->grab().toImage();
    for (int y = shot.height() / 2; y < shot.height(); y += 8)
        for (int x = 0; x < shot.width(); x += 8)
            if (shot.pixelColor(x, y) == QColor(0x00, 0xc8, 0x53))
                return true;
    return false;
}

TEST(WebLoading, NothingOfTheWebIsLoadedUntilTheFirstWebPageWhichThenDraws)
{
    // Must come before the registration, which is why this test does it itself instead of main.
    EXPECT_EQ(mappedHeavyLibraries(), "");
    registerWebPages(QStringLiteral(CORVANTA_WEB_LIBRARY));
    EXPECT_EQ(mappedHeavyLibraries(), "") << "registering loads nothing";

    GreenPageServer server;
    widgets::Navigator nav;
    auto home = nav.push<int>(new widgets::PageRoute([] { return new QLabel(QStringLiteral("order")); },
                                                     widgets::PageTransition::fade));
    nav.resize(480, 600);
    nav.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&nav));
    EXPECT_EQ(mappedHeavyLibraries(), "") << "the first window needs none of it";

    ASSERT_TRUE(platform::isWebViewAvailable());
    // The list was empty just before isWebViewAvailable(), so that call is what brings the engine
    // in.
    EXPECT_NE(mappedHeavyLibraries().find("libQt6WebEngineCore"), std::string::npos);
    auto opening = paymentWebViewOpener()(&nav, server.url());
    // Checked with no event loop turn in between: the opener pushes its page over the home page
    // before it first suspends.
    ASSERT_EQ(nav.depth(), 2);
    EXPECT_TRUE(corvanta::test::processEventsUntil([&] { return showsGreen(&nav); }, 30s))
        << "the page loaded lazily draws";
    nav.pop();
}

}  // namespace
}  // namespace corvanta::commerce::test

int main(int argc, char** argv)
{
    // QApplication reads the platform in its constructor, so this has to come first. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    corvanta::base::setConsoleLogging(qEnvironmentVariableIsSet("CORVANTA_TEST_LOG"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
