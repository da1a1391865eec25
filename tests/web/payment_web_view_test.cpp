// The payment web view page in WebEngine, offscreen, against the stand-in
// panel's payment page: fitting wide pages, the refused permissions, links
// that leave the web, new windows and downloads, load failures and retry.

#include <QDir>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "l10n/localized_messages.h"
#include "support/fake_url_opener.h"
#include "support/log_capture.h"
#include "platform/web_view_availability.h"
#include "web_test_support.h"
#include "widgets/button.h"
#include "widgets/page_scaffold.h"
#include "widgets/progress.h"
#include "widgets/text_label.h"

namespace corvanta::commerce::test {
namespace {

using standins::PanelScript;

class PaymentWebViewTest : public WebPageFixture {};

TEST_F(PaymentWebViewTest, AWidePageIsZoomedToTheWindowAndANarrowOneStaysAtOne)
{
    // The same steps run on a page wider than the window and on one that fits, so the zoom has to
    // follow from the content's width.
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        PaymentWebViewPage* page = open(payUrl(wide ? QStringLiteral("&layout=wide") : QString()));
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->isLoading());
        EXPECT_TRUE(page->spinner()->isVisible());
        ASSERT_TRUE(loaded(page));
        EXPECT_FALSE(page->spinner()->isVisible());
        EXPECT_EQ(js(page, QStringLiteral("document.querySelector('meta[name=\"viewport\"]').content")).toString(),
                  QStringLiteral("width=device-width, initial-scale=1.0"));
        // The fit runs 200 ms after the load, in the page's own time.
        const QString zoom = jsUntil(page, QStringLiteral("document.body.style.zoom || undefined")).toString();
        // The width has to be measured at zoom 1, because the fitted zoom would change it. The
        // script puts the zoom back before it returns, so the page is left as the fit made it.
        const QVariantList widths = js(page, QStringLiteral("(function(){var z=document.body.style.zoom;"
                                                            "document.body.style.zoom='1';"
                                                            "var w=document.documentElement.scrollWidth;"
                                                            "document.body.style.zoom=z;"
                                                            "return [window.innerWidth, w];})()"))
                                        .toList();
        ASSERT_EQ(widths.size(), 2);
        const double inner = widths[0].toDouble(), scroll = widths[1].toDouble();
        if (wide) {
            // Without this the wide case would prove nothing, as the content would already fit.
            ASSERT_GT(scroll, inner);
            // The zoom is window width over content width: a 680 pixel window and 1360 pixel
            // content would give 0.5.
            EXPECT_NEAR(zoom.toDouble(), inner / scroll, 1e-6);
            // A wider window: fitted again after the resize.
            nav->resize(1000, 580);
            // The new fit comes some time after the resize, so a changed zoom string is the sign
            // that it ran.
            ASSERT_TRUE(processEventsUntil(
                [&] { return js(page, QStringLiteral("document.body.style.zoom")).toString() != zoom; }, webBound));
            const double inner2 = js(page, QStringLiteral("window.innerWidth")).toDouble();
            EXPECT_GT(inner2, inner);
            // Divides by the width measured before the resize. This holds as long as the wide
            // layout does not stretch with the window.
            EXPECT_NEAR(js(page, QStringLiteral("document.body.style.zoom")).toDouble(), inner2 / scroll, 1e-6);
        } else {
            // Content that fits is not enlarged to fill the window; the zoom is written as 1 all
            // the same, which also ends the wait above.
            EXPECT_LE(scroll, inner);
            EXPECT_EQ(zoom, QStringLiteral("1"));
        }
        EXPECT_FALSE(page->errorMessage());
    }
}

TEST_F(PaymentWebViewTest, PermissionRequestsAreDenied)
{
    PaymentWebViewPage* page = open(payUrl());
    ASSERT_TRUE(loaded(page));
    // Both requests answer through callbacks, so the script ends in a plain true and the answers
    // are polled for afterwards.
    js(page, QStringLiteral("askLocation(); askNotification(); true"));
    // 1 is PERMISSION_DENIED.
    EXPECT_EQ(jsUntil(page, QStringLiteral("answers.location")).toInt(), 1);
    EXPECT_EQ(jsUntil(page, QStringLiteral("answers.notification")).toString(), QStringLiteral("denied"));
}

TEST_F(PaymentWebViewTest, LinksThatLeaveTheWebFilesAndDownloadsLoadNothing)
{
    // The fake opener stands in for the system and records what it is asked to open. No
    // application scheme is registered with it in this test.
    corvanta::test::FakeUrlOpener opener;
    corvanta::test::LogCapture debug(base::LogLevel::debug);
    PaymentWebViewPage* page = open(payUrl());
    ASSERT_TRUE(loaded(page));
    // Kept to show later that a cancelled link left the view at its address.
    const QUrl start = page->webView()->url();

    // A scheme no application is registered for: cancelled, never handed
    // to the system.
    click(page, QStringLiteral("app-link"));
    ASSERT_TRUE(processEventsUntil([&] { return !snackText().isEmpty(); }, webBound));
    EXPECT_EQ(snackText(), PaymentWebViewPage::paymentAppFailureText());
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(page->webView()->url(), start);
    // The log line keeps the scheme and masks the rest, since the address carries payment details
    // such as the trade number.
    ASSERT_FALSE(debug.lines.empty());
    EXPECT_TRUE(debug.lines.back().contains(QStringLiteral("无法打开 URL: demopay:****")))
        << debug.lines.back().toStdString();
    EXPECT_FALSE(debug.lines.back().contains(QStringLiteral("trade_no")));

    // A download: refused, nothing written.
    QWebEngineProfile* profile = page->webView()->page()->profile();
    // Empty until the signal arrives, so a download that was never requested fails the wait
    // instead of passing as cancelled.
    std::optional<QWebEngineDownloadRequest::DownloadState> downloadState;
    // Slots run in the order they were connected, so this one reads the state after handlers
    // connected earlier have dealt with the request.
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, nav.get(),
                     [&downloadState](QWebEngineDownloadRequest* d) { downloadState = d->state(); });
    click(page, QStringLiteral("download"));
    ASSERT_TRUE(processEventsUntil([&] { return downloadState.has_value(); }, webBound));
    EXPECT_EQ(*downloadState, QWebEngineDownloadRequest::DownloadCancelled);
    // A cancelled state alone would not rule out a file already written, so the download folder is
    // checked as well.
    EXPECT_FALSE(QFileInfo::exists(QDir(profile->downloadPath()).filePath(QStringLiteral("corvanta-demo-receipt.txt"))));

    // A local file, and the file input: nothing reaches the page.
    click(page, QStringLiteral("file-link"));
    click(page, QStringLiteral("file-input"));
    EXPECT_EQ(js(page, QStringLiteral("document.getElementById('file-input').files.length")).toInt(), 0);

    // A new window opens in this view, the earlier links having loaded nothing.
    platform::WebView* view = page->webView();
    click(page, QStringLiteral("new-window"));
    ASSERT_TRUE(loaded(page));
    // Waiting for the path shows that the new window's address itself arrived, not just that some
    // load is over.
    ASSERT_TRUE(processEventsUntil([&] { return view->url().path() == QLatin1String("/pay/next"); }, webBound));
    // The same view pointer and an unchanged depth show that neither a second view nor a second
    // page was made.
    EXPECT_EQ(page->webView(), view);
    EXPECT_EQ(nav->depth(), 2);
    // Two entries are the first page and /pay/next. Had one of the earlier links navigated, there
    // would be a third.
    EXPECT_EQ(view->page()->history()->count(), 2);
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_FALSE(page->errorMessage());
}

// The button of the open confirmation dialog with that text; null when none shows.
widgets::Button* dialogButton(widgets::Navigator* nav, const QString& text)
{
    // Below depth 3 the top is the payment page or the screen under it, whose own buttons must not
    // be taken for the dialog's.
    if (nav->depth() < 3)
        return nullptr;
    for (auto* b : nav->top()->widget()->findChildren<widgets::Button*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

TEST_F(PaymentWebViewTest, APaymentAppGetsTheAddressOnlyAfterTheUserAgreed)
{
    corvanta::test::FakeUrlOpener opener;
    // Makes the fake report an application for this scheme, which is what leads to the question
    // instead of the failure message.
    opener.appSchemes = {QStringLiteral("alipays")};
    corvanta::test::LogCapture debug(base::LogLevel::debug);
    const l10n::LocalizedMessages m;
    PaymentWebViewPage* page = open(payUrl());
    ASSERT_TRUE(loaded(page));
    const QUrl start = page->webView()->url();
    // The full address the application should receive, query included; the comparison at the end
    // is exact.
    const QUrl app(QStringLiteral("alipays://platformapi/startapp?appId=20000067&trade_no=2026122700000001"));

    click(page, QStringLiteral("alipay-link"));
    // The button is looked up anew on each poll, as the dialog appears some time after the click.
    ASSERT_TRUE(processEventsUntil([&] { return dialogButton(nav.get(), m.cancel()) != nullptr; }, webBound));
    // The texts are joined so that the question is found whichever label of the dialog holds it.
    // It has to name both the scheme and the host that asks.
    QStringList shown;
    for (auto* label : nav->top()->widget()->findChildren<QLabel*>())
        shown << label->text();
    EXPECT_TRUE(shown.join(u'\n').contains(PaymentWebViewPage::paymentAppQuestion(QStringLiteral("alipays"), start.host())))
        << shown.join(u'\n').toStdString();
    QTest::mouseClick(dialogButton(nav.get(), m.cancel()), Qt::LeftButton);
    // Depth 2 means the dialog has closed, so an opener that is still empty now shows that
    // cancelling passed nothing on.
    ASSERT_TRUE(processEventsUntil([&] { return nav->depth() == 2; }, webBound));
    EXPECT_TRUE(opener.opened.empty());

    // The refusal is not remembered: the same link asks again.
    click(page, QStringLiteral("alipay-link"));
    ASSERT_TRUE(processEventsUntil([&] { return dialogButton(nav.get(), m.confirm()) != nullptr; }, webBound));
    QTest::mouseClick(dialogButton(nav.get(), m.confirm()), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !opener.opened.empty(); }, webBound));
    // Asserted rather than expected, because the next line reads element 0.
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], app);
    // Handing the address over must not move the web view from the payment page.
    EXPECT_EQ(page->webView()->url(), start);
    EXPECT_TRUE(snackText().isEmpty());
    // Goes through the whole log, because the trade number must stay out of it on the successful
    // path too.
    for (const QString& line : debug.lines)
        EXPECT_FALSE(line.contains(QStringLiteral("trade_no"))) << line.toStdString();
}

TEST_F(PaymentWebViewTest, AddressesThatAreNoAppsOrHaveNoneNeverReachTheSystem)
{
    corvanta::test::FakeUrlOpener opener;
    // Even were something registered for them.
    opener.appSchemes = {QStringLiteral("file"), QStringLiteral("javascript"), QStringLiteral("data"),
                         QStringLiteral("blob"), QStringLiteral("about"), QStringLiteral("chrome")};
    corvanta::test::LogCapture debug(base::LogLevel::debug);
    // Counts the log lines of refused addresses, so that each refusal can be told from the one
    // before it.
    const auto refusals = [&debug] {
        return std::count_if(debug.lines.begin(), debug.lines.end(),
                             [](const QString& l) { return l.contains(QStringLiteral("无法打开 URL: ")); });
    };
    PaymentWebViewPage* page = open(payUrl());
    ASSERT_TRUE(loaded(page));
    std::ptrdiff_t refused = 0;
    // The last: an application's scheme, but none is registered for it.
    for (const char* address : {"file:///etc/hostname", "javascript:alert(1)", "data:text/html,x", "blob:http://127.0.0.1/x",
                                "about:blank", "chrome://settings", "weixin://dl/business/?t=x"}) {
        SCOPED_TRACE(address);
        const QUrl url(QString::fromUtf8(address));
        // Called directly, since a web page could not be relied on to let links to some of these
        // schemes through.
        EXPECT_FALSE(page->openExternalPaymentLink(url, true));
        ++refused;
        // The failure text is the same each time and may still be showing from the previous
        // address; the growing count proves that this one was refused.
        ASSERT_TRUE(processEventsUntil([&] { return refusals() == refused; }, webBound));
        EXPECT_EQ(snackText(), PaymentWebViewPage::paymentAppFailureText());
        // Depth 2 means that no question was asked: these are turned down before the user is
        // involved.
        EXPECT_EQ(nav->depth(), 2);
        // The opener is asked directly as well and has to refuse these schemes although they are
        // registered above. The last address is left out, because its scheme is an application's.
        if (url.scheme() != QLatin1String("weixin")) {
            EXPECT_FALSE(opener.openAppUrl(url));
        }
        EXPECT_TRUE(opener.opened.empty());
    }
}

TEST_F(PaymentWebViewTest, OnlyAFailureOfTheAddressItselfShowsTheErrorColumn)
{
    const QString closed = QStringLiteral("http://127.0.0.1:%1/pay").arg(closedPort());
    {
        SCOPED_TRACE("redirect to a closed port");
        // The address itself answers here, with a redirect, and it is the target that fails. That
        // must not replace the page with the error column.
        panel.server().script("/pay", PanelScript::redirect(302, closed));
        PaymentWebViewPage* page = open(payUrl());
        ASSERT_TRUE(loaded(page));
        EXPECT_FALSE(page->errorMessage());
        EXPECT_NE(page->webView(), nullptr);
        EXPECT_FALSE(page->errorColumn()->isVisible());
        EXPECT_FALSE(page->spinner()->isVisible());
        panel.server().unscript("/pay");
    }
    {
        SCOPED_TRACE("the address on a closed port");
        PaymentWebViewPage* page = open(closed);
        ASSERT_TRUE(loaded(page));
        // The lines below dereference the message, so the test stops here when there is none.
        ASSERT_TRUE(page->errorMessage());
        EXPECT_TRUE(page->errorMessage()->startsWith(QStringLiteral("ConnectionErrorDomain: ")))
            << page->errorMessage()->toStdString();
        EXPECT_TRUE(page->errorColumn()->isVisible());
        EXPECT_EQ(page->errorLabel()->text(), *page->errorMessage());
        EXPECT_FALSE(page->spinner()->isVisible());
        // The view is dropped through a deferred deletion. Sending it now lets the next two checks
        // see both the page's pointer cleared and no view left among the stack's children.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(page->webView(), nullptr);
        EXPECT_TRUE(page->stack()->findChildren<platform::WebView*>().empty());
    }
}

TEST_F(PaymentWebViewTest, RetryMakesTheViewAnewAndLoadsTheAddressAgain)
{
    // Just one request is cut off, so the first load fails and the retry gets the normal payment
    // page.
    panel.server().script("/pay", PanelScript::closeBeforeAnswer().times(1));
    PaymentWebViewPage* page = open(payUrl());
    ASSERT_TRUE(loaded(page));
    ASSERT_TRUE(page->errorMessage());
    // The retry is measured against this count, so the test does not depend on how many requests
    // the first load made.
    const auto before = panel.server().requestsFor("/pay").size();

    QTest::mouseClick(page->retryButton(), Qt::LeftButton);
    // No events are processed between the click and these checks: the error is cleared and the new
    // view made within the click itself.
    EXPECT_FALSE(page->errorMessage());
    EXPECT_TRUE(page->isLoading());
    EXPECT_TRUE(page->spinner()->isVisible());
    EXPECT_FALSE(page->errorColumn()->isVisible());
    ASSERT_NE(page->webView(), nullptr);
    ASSERT_TRUE(loaded(page));
    EXPECT_FALSE(page->errorMessage());
    // One more request shows that retry loads the address again, and does so once.
    EXPECT_EQ(panel.server().requestsFor("/pay").size(), before + 1);
    EXPECT_EQ(page->webView()->page()->title(), QStringLiteral("Demo payment"));
}

TEST_F(PaymentWebViewTest, BackPopsThePageWithNoResult)
{
    EXPECT_TRUE(platform::isWebViewAvailable());
    // Forces the unavailable answer to show that the override works, then lifts it before the page
    // is opened, which needs a real web view.
    platform::setWebViewForcedUnavailable(true);
    EXPECT_FALSE(platform::isWebViewAvailable());
    platform::setWebViewForcedUnavailable(false);

    PaymentWebViewPage* page = open(payUrl());
    ASSERT_TRUE(loaded(page));
    QAbstractButton* back = page->scaffold()->ownAppBar()->leading();
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    // The page leaves after the click has been handled, so the flag is polled; depth 1 then shows
    // that just the screen underneath remains.
    ASSERT_TRUE(processEventsUntil([&] { return *closed; }, webBound));
    EXPECT_EQ(nav->depth(), 1);
}

}  // namespace
}  // namespace corvanta::commerce::test
