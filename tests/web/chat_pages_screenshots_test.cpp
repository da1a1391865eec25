// The Crisp and Salesmartly pages loading, loaded and in their error views,
// in both themes at both window sizes. Artefacts to look at, not assertions.

#include <QDir>

#include "account/panel_host_resolver.h"
#include "chat_test_support.h"
#include "commerce/chat/crisp_chat_page.h"
#include "commerce/chat/salesmartly_chat_page.h"
#include "storage/global_state.h"

namespace corvanta::commerce::test {
namespace {

using standins::PanelScript;

TEST_F(Screenshots, ChatPages)
{
    standins::DemoPanel panel;
    // packageInfo() throws a logic_error while nothing has been set. The state is global to the
    // process, so a value that an earlier test has put there is kept, and one is set only when
    // there is none.
    try {
        storage::globalState().packageInfo();
    } catch (const std::logic_error&) {
        platform::PackageInfo info;
        info.version = QStringLiteral("2.4.0");
        storage::globalState().setPackageInfo(info);
    }
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    // Nothing listens on this port, so a load from it fails at once and leads to the error view.
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
    // Replaces the whole current client configuration with one that has only the Crisp value set.
    // An empty value gives the page no website to open.
    auto setCrisp = [](const QString& value) {
        auto config = std::make_shared<account::ClientConfig>();
        config->crisp = value;
        account::setCurrentClientConfig(config);
    };
    // The names steer the loop below: the start picks the page, and the end picks the server's
    // behaviour and what is waited for. Eight names, two sizes and two themes give 32 pictures.
    const std::vector<const char*> shots{"chat-crisp-loading",       "chat-crisp-loaded",
                                         "chat-crisp-error",         "chat-crisp-no-website",
                                         "chat-salesmartly-loading", "chat-salesmartly-loaded",
                                         "chat-salesmartly-error",   "chat-salesmartly-error-final"};
    for (const char* name : shots) {
        const QString shot = QLatin1String(name);
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                SCOPED_TRACE(name);
                // Scripts stay on the server until they are removed, so the silence set up for a
                // loading picture would otherwise carry over into the pictures after it.
                panel.server().unscript("/crisp/chat/embed/");
                panel.server().unscript("/salesmartly/chat");
                // Set before the page is created further down. The error picture points at the
                // closed port and all others at the panel.
                qputenv("CORVANTA_CRISP_BASE",
                        (shot == "chat-crisp-error" ? closed + QStringLiteral("/crisp") : panel.url(QStringLiteral("/crisp")))
                            .toUtf8());
                setCrisp(shot == "chat-crisp-no-website" ? QString() : QStringLiteral("site-1"));
                if (shot.endsWith(QLatin1String("-loading"))) {
                    panel.server().script("/crisp/chat/embed/", PanelScript::neverAnswer());
                    panel.server().script("/salesmartly/chat", PanelScript::neverAnswer());
                }
                auto host = std::make_unique<QWidget>();
                // The theme is in place on the window before the page is built and added, so the
                // page is created into the right mode.
                auto* scope = new widgets::ThemeScope(host.get());
                scope->setMode(mode);
                auto* column = new QVBoxLayout(host.get());
                column->setContentsMargins(0, 0, 0, 0);
                // Stays null when the Crisp page ends in an error message without ever making a
                // web view. The picture then takes the branch without a wait for loading.
                ChatLoadLayers* layers = nullptr;
                if (shot.startsWith(QLatin1String("chat-crisp"))) {
                    auto* page = new CrispChatPage(std::nullopt, std::nullopt);
                    column->addWidget(new ChatPageShell(page));
                    host->resize(size);
                    host->show();
                    // The Crisp page has its web view or its error message only some time after it
                    // is shown, so either one is waited for. The Salesmartly page below has its
                    // layers at once.
                    corvanta::test::processEventsUntil(
                        [&] { return page->webView() != nullptr || page->errorMessage().has_value(); }, webBound);
                    if (page->webView())
                        layers = page->webView()->layers();
                } else {
                    const QString url = shot == "chat-salesmartly-loaded" || shot == "chat-salesmartly-loading"
                                            ? panel.url(QStringLiteral("/salesmartly/chat"))
                                            : closed + QStringLiteral("/chat");
                    auto* page = new SalesmartlyChatPage(url);
                    column->addWidget(new ChatPageShell(page));
                    host->resize(size);
                    host->show();
                    layers = page->layers();
                }
                EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
                if (layers && !shot.endsWith(QLatin1String("-loading"))) {
                    // The harness functions are static, so they work on a page that was not opened
                    // through a harness.
                    ChatHarness::loaded(layers);
                    if (shot.endsWith(QLatin1String("-loaded")) && layers->webView()) {
                        // The chat box's own controls, then one more painted frame.
                        ChatHarness::jsUntil(layers, QStringLiteral("document.getElementById('attach') ? true : undefined"));
                        // The state is loaded already, so this second call only waits for two more
                        // animation frames, which brings the new controls into the picture.
                        ChatHarness::loaded(layers);
                    }
                    if (shot.endsWith(QLatin1String("-error-final"))) {
                        // The failed load has counted one attempt. These two calls raise the count
                        // to three, the point at which the retry button disappears, and pass on
                        // the text already shown so that the picture keeps the real message.
                        layers->handleLoadError(*layers->errorText());
                        layers->handleLoadError(*layers->errorText());
                    }
                    // Widgets released with deleteLater() go away only when this event is
                    // delivered. Sending it here removes them before the window is grabbed.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                } else {
                    QCoreApplication::processEvents();
                }
                // Gives names such as chat-crisp-error-dark-680.png, so no two pictures of a run
                // overwrite each other.
                const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(dir, shot,
                                              mode == core::ThemeMode::dark ? QStringLiteral("dark")
                                                                            : QStringLiteral("light"))
                                         .arg(size.width());
                EXPECT_TRUE(host->grab().save(file)) << file.toStdString();
                // The window and its page go before the next round changes the server's scripts
                // and the environment.
                host.reset();
                QCoreApplication::processEvents();
            }
        }
    }
    panel.server().unscript("/crisp/chat/embed/");
    panel.server().unscript("/salesmartly/chat");
    // The environment variable and the client configuration belong to the whole process and would
    // otherwise reach the tests that run after this one.
    qunsetenv("CORVANTA_CRISP_BASE");
    account::setCurrentClientConfig(nullptr);
}

}  // namespace
}  // namespace corvanta::commerce::test
