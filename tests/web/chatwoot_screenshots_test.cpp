// The Chatwoot page loading, loaded with an account (the stand-in widget
// lists what it heard) and in its error view, in both themes at both window
// sizes. Artefacts to look at, not assertions.

#include <QDir>

#include "chat_test_support.h"
#include "commerce/chat/chatwoot_chat_page.h"
#include "support/screenshot_support.h"
#include "support/virtual_clock.h"

namespace corvanta::commerce::test {
namespace {

using standins::PanelScript;

// Three states, two sizes and two themes give 12 images. Each round builds a new window, brings
// the page into the state named by the end of the shot's name, saves the picture and deletes the
// window. The checks cover only the set-up and the saving, so a wrong picture does not fail the
// test.
TEST_F(Screenshots, ChatwootPage)
{
    standins::DemoPanel panel;
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
    account::UserInfo user;
    user.email = QStringLiteral("mia@example.com");
    user.balance = 1250;
    user.commissionBalance = 250;
    account::SubscribeInfo sub;
    sub.plan.id = 2;
    sub.plan.name = QStringLiteral("Pro");
    // The LL suffix makes the whole product 64-bit; in int it would overflow.
    sub.transferEnable = 100LL * 1024 * 1024 * 1024;
    sub.d = 12LL * 1024 * 1024 * 1024;
    for (const char* name : {"chat-chatwoot-loading", "chat-chatwoot-loaded", "chat-chatwoot-error"}) {
        const QString shot = QLatin1String(name);
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                SCOPED_TRACE(name);
                // Each round gets its own clock, created before the page, so the reload waits of
                // the error shot cost no real time.
                corvanta::test::VirtualClock clock;
                // A script stays until it is removed. Without this, the answer withheld for the
                // loading shots would also hold back the loaded ones.
                panel.server().unscript("/widget");
                if (shot.endsWith(QLatin1String("-loading")))
                    panel.server().script("/widget", PanelScript::neverAnswer());
                auto host = std::make_unique<QWidget>();
                auto* scope = new widgets::ThemeScope(host.get());
                // The theme is set before the page is built, so the page is in the right colours
                // from its first frame.
                scope->setMode(mode);
                auto* column = new QVBoxLayout(host.get());
                column->setContentsMargins(0, 0, 0, 0);
                const bool error = shot.endsWith(QLatin1String("-error"));
                auto* page = new ChatwootChatPage(error ? closed : panel.base(), QStringLiteral("demo-token"), user, sub);
                column->addWidget(new ChatPageShell(page));
                host->resize(size);
                host->show();
                EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
                // The loading shot needs no branch: its request is never answered, so the page is
                // still loading when it is grabbed.
                if (shot.endsWith(QLatin1String("-loaded"))) {
                    corvanta::test::processEventsUntil([&] { return !page->isLoading(); }, webBound);
                    auto js = [&](const QString& s) {
                        return corvanta::test::runTask(page->webView()->webViewController()->runJavaScript(s), webBound);
                    };
                    // The page lists the messages it heard, so the picture is complete only after
                    // all three have arrived: the user, the locale and the attributes.
                    corvanta::test::processEventsUntil(
                        [&] { return js(QStringLiteral("answers.received.length")).toInt() >= 3; }, webBound);
                    // A few painted frames: the view shows a frame some turns after the page drew it.
                    for (int frame = 0; frame < 3; ++frame) {
                        // The flag is cleared in every turn, so each turn waits for two new frames
                        // and not for those of the turn before.
                        js(QStringLiteral("window.painted = undefined; requestAnimationFrame(function () {"
                                          " requestAnimationFrame(function () { window.painted = true; }); }); true"));
                        corvanta::test::processEventsUntil(
                            [&] { return js(QStringLiteral("window.painted")).toBool(); }, webBound);
                        QCoreApplication::processEvents();
                    }
                } else if (error) {
                    // Turns 0 to 2 each wait for a reload to be scheduled and then skip 6 s, the
                    // longest of the 2, 4 and 6 s waits. Turn 3 sees the error, which ends the
                    // loop; 8 is only an upper bound.
                    for (int i = 0; i < 8 && !page->errorMessage(); ++i) {
                        // The view is tested for null because it disappears when the error is
                        // shown.
                        corvanta::test::processEventsUntil(
                            [&] { return page->errorMessage() || (page->webView() && page->webView()->reloadAttempts() > i); },
                            webBound);
                        clock.advance(std::chrono::seconds(6));
                    }
                    corvanta::test::processEventsUntil([&] { return page->errorMessage().has_value(); }, webBound);
                    // processEvents() does not carry out deleteLater() requests made outside a
                    // running event loop. They are sent by hand here so that widgets already given
                    // up do not show in the picture.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
                QCoreApplication::processEvents();
                const QString file = corvanta::test::screenshotFile(dir, shot, mode, size);
                EXPECT_TRUE(host->grab().save(file)) << file.toStdString();
                // The window goes before the round's clock does and before the next round changes
                // the panel's script.
                host.reset();
                QCoreApplication::processEvents();
            }
        }
    }
    panel.server().unscript("/widget");
}

}  // namespace
}  // namespace corvanta::commerce::test
