// The chat frame loading, failed with and without its retry button, and
// the stand-in widget loaded, in both themes at both window sizes.
// Artefacts to look at, not assertions.

#include <QDir>

#include "chat_test_support.h"

namespace corvanta::commerce::test {
namespace {

using standins::PanelScript;

TEST_F(Screenshots, ChatFrame)
{
    // The harness is used as a plain object here, because this test belongs to the Screenshots
    // fixture and not to ChatFixture.
    ChatHarness chat;
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    // A port on which nothing listens, so that both error pictures come from a real failed
    // connection.
    const QString closed = QStringLiteral("http://127.0.0.1:%1/chat/widget").arg(closedPort());
    for (const char* name : {"chat-loading", "chat-error-retry", "chat-error-final", "chat-loaded"}) {
        const QString shot = QLatin1String(name);
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                SCOPED_TRACE(name);
                if (shot == "chat-loading") {
                    chat.panel.server().script("/chat/widget", PanelScript::neverAnswer());
                    chat.open(chat.widgetUrl(), {}, size, mode);
                    // The page never gets an answer, so loaded() would only run into its time
                    // limit. One round of events is enough to show the loading layer.
                    QCoreApplication::processEvents();
                } else {
                    // Removes the silence that the loading pictures have set up for the same path.
                    chat.panel.server().unscript("/chat/widget");
                    ChatLoadLayers* layers = chat.open(shot == "chat-loaded" ? chat.widgetUrl() : closed, {}, size, mode);
                    ASSERT_TRUE(chat.loaded(layers));
                    if (shot == "chat-error-final") {
                        // One attempt is counted by the failed load itself; two more reach the
                        // limit of three and hide the retry button.
                        layers->handleLoadError(*layers->errorText());
                        layers->handleLoadError(*layers->errorText());
                    }
                    // After an error there is no web view to run a script in. With one, two
                    // animation frames are waited for so that the page has been painted before the
                    // grab.
                    if (layers->webView()) {
                        chat.js(layers, QStringLiteral("window.painted = undefined; requestAnimationFrame(function () {"
                                                  " requestAnimationFrame(function () { window.painted = true; }); });"));
                        chat.jsUntil(layers, QStringLiteral("window.painted"));
                    }
                    // Delivers pending deleteLater() calls, so that released widgets are gone from
                    // the window before it is grabbed.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
                const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(dir, shot,
                                              mode == core::ThemeMode::dark ? QStringLiteral("dark")
                                                                            : QStringLiteral("light"))
                                         .arg(size.width());
                EXPECT_TRUE(chat.host->grab().save(file)) << file.toStdString();
                // Destroys the window now, while the server still runs, instead of leaving it to
                // the next open().
                chat.host.reset();
                QCoreApplication::processEvents();
            }
        }
    }
}

}  // namespace
}  // namespace corvanta::commerce::test
