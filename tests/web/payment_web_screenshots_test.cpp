// The payment web view page loading, loaded and failed, in both themes at
// both window sizes. Artefacts to look at, not assertions.

#include <QDir>

#include "web_test_support.h"

namespace corvanta::commerce::test {
namespace {

using standins::PanelScript;

TEST_F(Screenshots, PaymentWebViewPage)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString closed = QStringLiteral("http://127.0.0.1:%1/pay").arg(closedPort());
    for (const char* name : {"payment-web-loading", "payment-web-loaded", "payment-web-failed"}) {
        const QString shot = QLatin1String(name);
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                SCOPED_TRACE(name);
                PaymentWebViewPage* page = nullptr;
                // The request stays unanswered here, so there is no end of load to wait for; one
                // round of events is enough.
                if (shot == "payment-web-loading") {
                    panel.server().script("/pay", PanelScript::neverAnswer());
                    page = open(payUrl(), size, mode);
                    QCoreApplication::processEvents();
                } else {
                    // Takes away the script left by the loading rounds, which would leave this
                    // load hanging.
                    panel.server().unscript("/pay");
                    page = open(shot == "payment-web-failed" ? closed : payUrl(QStringLiteral("&layout=wide")), size,
                                mode);
                    ASSERT_TRUE(loaded(page));
                    // A failed load can leave the page without a web view, and then there is
                    // nothing to run scripts in.
                    if (page->webView()) {
                        jsUntil(page, QStringLiteral("document.body.style.zoom || undefined"));
                        // The zoomed page painted: two animation frames later.
                        js(page, QStringLiteral("window.painted = undefined; requestAnimationFrame(function () {"
                                                " requestAnimationFrame(function () { window.painted = true; }); });"));
                        jsUntil(page, QStringLiteral("window.painted"));
                    }
                    // Deferred deletions are sent by hand, because processEvents does not deliver
                    // them here; a discarded view is then gone before the grab.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
                const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(dir, shot,
                                              mode == core::ThemeMode::dark ? QStringLiteral("dark")
                                                                            : QStringLiteral("light"))
                                         .arg(size.width());
                EXPECT_TRUE(nav->grab().save(file)) << file.toStdString();
                nav.reset();
                QCoreApplication::processEvents();
            }
        }
    }
}

}  // namespace
}  // namespace corvanta::commerce::test
