// The home page offscreen on the virtual clock: its sizes, the notices and
// their pop-up against the panel stand-in, the Feature sheet, the connection
// controls' decisions, and the foreground refresh timer.

#include <map>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "account/commerce_endpoints.h"
#include "account/panel_api_service.h"
#include "commerce/rich_text/rich_text_view.h"
#include "core/traffic_show.h"
#include "demo_panel.h"
#include "panel_server.h"
#include "shell/http_client.h"
#include "shell/profile_download.h"
#include "storage/account_state.h"
#include "support/fake_url_opener.h"
#include "support/paint_log.h"
#include "support/run_task.h"
#include "views/dashboard_fixture.h"
#include "views/home/connect_power_button.h"
#include "views/home/core_status_card.h"
#include "views/home/dashboard_sizes.h"
#include "views/home/feature_sheet.h"
#include "views/home/home_status_section.h"
#include "widgets/app_card.h"
#include "widgets/button.h"
#include "widgets/dialog_frame.h"
#include "widgets/icon_button.h"
#include "widgets/progress.h"
#include "widgets/text_label.h"
#include "widgets/theme_scope.h"
#include "widgets/bottom_sheet.h"
#include "widgets/foreground_refresh_timer.h"
#include "widgets/notice_banner.h"
#include "widgets/notice_popup_dialog.h"
#include "widgets/page_scaffold.h"
#include "widgets/sheet_props.h"

namespace corvanta::views {
namespace {

using namespace std::chrono_literals;
using base::Json;
using test::DashboardWindow;

TEST(DashboardSizes, CardHeightsFollowHalfTheTextScale)
{
    struct Case {
        double t, oneRow, twoRows, gap;
    };
    for (const Case c : {Case{0.8, 72, 156.6, 12.6}, Case{1.0, 80, 174, 14}, Case{2.0, 120, 254, 14}}) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(getDashboardWidgetHeight(1, c.t), c.oneRow, 1e-9);
        EXPECT_NEAR(getDashboardWidgetHeight(2, c.t), c.twoRows, 1e-9);
        EXPECT_NEAR(shrinkByTextScale(14, c.t), c.gap, 1e-9);
    }
    // Counting one gap fewer than rows would give -14 for no rows, so the result has to be held at
    // 0.
    EXPECT_DOUBLE_EQ(getDashboardWidgetHeight(0, 1.0), 0) << "never negative";
    EXPECT_DOUBLE_EQ(scaleByTextScale(8, 0.8), 7.2) << "no floor, unlike the shared insets";
}

TEST(DashboardSizes, RunTime)
{
    // Milliseconds are cut off, not rounded: 59'999 still reads 59 seconds. 3'725'000 is one hour,
    // two minutes and five seconds. The hours have two digits, so from 360'000'000 (100 hours) on
    // the text stays at 99:59:59.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "00:00:00"},         {59'999, "00:00:59"},       {3'600'000, "01:00:00"},
        {3'725'000, "01:02:05"}, {359'999'999, "99:59:59"}, {360'000'000, "99:59:59"},
        {900'000'000, "99:59:59"},
    };
    for (auto [ms, text] : cases)
        EXPECT_EQ(formatRunTime(ms), QString::fromLatin1(text)) << ms;
}

// Both sides of the breakpoint are tried one pixel apart, with 800 still in the narrow class. The
// 8-pixel spacing and the 20-pixel status gap are the same in both.
TEST(Dashboard, WidthClassAt800And801)
{
    struct Case {
        double width;
        double padding;
        int button, icon;
        QSize selectorPadding;
    };
    for (const Case k : {Case{800, 6, 160, 64, {24, 12}}, Case{801, 9.6, 180, 72, {28, 14}}}) {
        SCOPED_TRACE(k.width);
        DashboardWindow w({1200, 800});
        DashboardView* page = w.open();
        // The sizes come from the provider and not from the real 1200-pixel window, and they
        // change on a page that is already open.
        w.c.set(storage::viewSizeProvider, QSizeF(k.width, 700));
        EXPECT_DOUBLE_EQ(page->spacing(), 8);
        EXPECT_DOUBLE_EQ(page->topArea()->padding(), k.padding);
        EXPECT_EQ(page->statusGap(), 20);
        ConnectPowerButton* power = page->statusSection()->quickConnect()->power();
        EXPECT_EQ(power->buttonSize(), k.button);
        EXPECT_EQ(power->iconSize(), k.icon);
        EXPECT_EQ(page->statusSection()->modeSelector()->segmentPadding(), k.selectorPadding);
    }
}

TEST(Dashboard, StatusSectionWaitsForTheControllerAndAProfile)
{
    struct Case {
        bool init, profile, shown;
    };
    // Either condition missing alone is enough to hide the section, so each is left out once with
    // the other in place.
    for (const Case k : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
        DashboardWindow w({680, 580}, test::dashboardSeeds(k.init, k.profile));
        DashboardView* page = w.open();
        EXPECT_EQ(page->statusSection()->isShown(), k.shown);
        // A hidden section must also ask for no height, or the page would keep an empty gap where
        // it goes.
        EXPECT_EQ(page->statusSection()->sizeHint().height() > 0, k.shown);
    }
}

// ---- notices against the panel stand-in

struct PanelNotices {
    // The server is declared before the service that talks to it, so it is built first and
    // destroyed last.
    standins::DemoPanel panel;
    std::optional<QString> savedBase = shell::currentApiBaseUrl();
    account::PanelApiService service;

    PanelNotices()
    {
        shell::setCurrentApiBaseUrl(panel.apiBase());
        const QByteArray token = panel.signUp(QStringLiteral("home@demo.test"), QStringLiteral("home-pass")).token;
        corvanta::test::runTask(service.saveAuthToken(QString::fromUtf8(token)));
    }
    // The base address is global to the process, so it is put back for the tests that follow.
    ~PanelNotices() { shell::setCurrentApiBaseUrl(savedBase); }
    // Scripts the reply of the notice endpoint. The list is wrapped in a "data" member, the
    // envelope that the fetch under test reads.
    void answer(const Json& notices)
    {
        panel.scriptApi("/user/notice/fetch",
                        standins::PanelScript::json(200, QByteArray::fromStdString(Json{{"data", notices}}.dump())));
    }
    // Counts what really reached the server, so a test can tell a page that sent nothing from one
    // that dropped the reply. Matching on the end of the path leaves out the sign-up and any API
    // prefix.
    int requests()
    {
        int n = 0;
        for (const auto& r : panel.server().requests())
            n += r.path.endsWith("/user/notice/fetch");
        return n;
    }
};

// Takes the recording fakes and swaps in one real part, the notice fetch over HTTP. The flag goes
// to the fakes as the notice switch of the configuration: with 0 the page reads the configuration
// but fetches nothing.
DashboardServices panelServices(DashboardWindow& w, PanelNotices& p, int flag)
{
    DashboardServices s = test::fakeServices(w.calls, &w.newVersion, flag);
    // The lambda keeps a bare pointer, so the PanelNotices must outlive the page. The tests
    // declare it before the DashboardWindow, which is therefore destroyed first.
    account::PanelApiService* api = &p.service;
    s.fetchNotices = [api]() { return account::fetchNotices(*api); };
    return s;
}

// Real time for the socket, virtual time for the page's timers.
void pumpUntil(DashboardWindow& w, const std::function<bool()>& done)
{
    // At most 200 rounds, so up to about 2 s on each clock, and a timeout is silent: the caller
    // has to check the result. The clock moves once more after the condition comes true, so a
    // timer started by the reply has already used up to 10 ms when this returns.
    for (int i = 0; i < 200 && !done(); ++i) {
        corvanta::test::processEventsUntil(done, 10ms);
        w.window.clock.advance(10ms);
    }
}

// Visible but without a tag: it fills the banner and is no candidate for the pop-up.
const Json plainNotice = {{"title", "Maintenance"}, {"content", "<p>Sunday</p>"}, {"show", 1}};

// Follows one whole load: 500 ms until the request, the reply into the banner, 500 ms more until
// the dialog. A second page then has to live from the remembered result.
TEST(DashboardNotices, TheTaggedSecondNoticePopsUpAfter500ms)
{
    PanelNotices p;
    // Mixes both spellings of "show", number and boolean. The candidate is not the first notice
    // and "popup" is not its first tag, while the third notice has the tag but is hidden, so
    // neither position nor tag alone decides.
    p.answer(Json::array({plainNotice,
                          {{"title", "New nodes"}, {"content", "<b>Tokyo</b> is up"}, {"show", true}, {"tags", {"news", "popup"}}},
                          {{"title", "Hidden"}, {"show", 0}, {"tags", {"popup"}}},
                          {{"title", "Also hidden"}, {"show", false}}}));
    DashboardWindow w;
    DashboardView* page = w.open(panelServices(w, p, 1));
    w.pass(450ms);
    EXPECT_EQ(p.requests(), 0) << "the load waits 500 ms";
    // The request starts only once the virtual clock reaches 500 ms, and its reply needs real time
    // on the socket, so both clocks have to move here.
    pumpUntil(w, [&] { return page->topArea()->banner()->lineCount() > 0; });
    ASSERT_EQ(page->topArea()->banner()->lineCount(), 2) << "only the visible ones";
    EXPECT_EQ(w.window.topDialog<widgets::NoticePopupDialog>(), nullptr) << "the pop-up waits 500 ms more";
    w.pass(500ms);
    auto* dialog = w.window.topDialog<widgets::NoticePopupDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->frame()->titleLabel()->text(), QStringLiteral("New nodes"));
    EXPECT_EQ(dialog->text()->toPlainText(), QStringLiteral("Tokyo is up"));
    EXPECT_TRUE(dashboardNoticeMemory().popupNoticeShown);

    // A page made again shows the remembered notices, fetches and pops nothing.
    QTest::mouseClick(dialog->confirm(), Qt::LeftButton);
    // The dialog has to be gone before the second page opens, or the last check of the test would
    // find the old one.
    w.window.settle();
    DashboardView* second = w.open(panelServices(w, p, 1));
    // Longer than both 500 ms waits together, so a second load or a second pop-up would have shown
    // itself by now.
    w.pass(1500ms);
    EXPECT_EQ(second->topArea()->banner()->lineCount(), 2);
    EXPECT_EQ(p.requests(), 1);
    EXPECT_EQ(w.calls->configReads, 1);
    EXPECT_EQ(w.window.topDialog<widgets::NoticePopupDialog>(), nullptr);
}

// The tag alone makes a candidate. The dialog falls back to a general title and leaves the text
// empty instead of skipping the notice.
TEST(DashboardNotices, APopUpWithoutTitleOrContent)
{
    PanelNotices p;
    p.answer(Json::array({{{"show", 1}, {"tags", {"popup"}}}}));
    DashboardWindow w;
    w.open(panelServices(w, p, 1));
    // Waits on the remembered notices, which are filled when the reply arrives. That is the moment
    // from which the pop-up's 500 ms count.
    pumpUntil(w, [&] { return !dashboardNoticeMemory().notices.empty(); });
    w.pass(500ms);
    auto* dialog = w.window.topDialog<widgets::NoticePopupDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->frame()->titleLabel()->text(), QStringLiteral("Notice center"));
    EXPECT_TRUE(dialog->text()->toPlainText().isEmpty());
}

// A notice is scripted all the same, so a request sent by mistake would be counted and would fill
// the banner.
TEST(DashboardNotices, NoticeFlagZeroSendsNothing)
{
    PanelNotices p;
    p.answer(Json::array({plainNotice}));
    DashboardWindow w;
    DashboardView* page = w.open(panelServices(w, p, 0));
    w.pass(2000ms);
    EXPECT_EQ(w.calls->configReads, 1);
    EXPECT_EQ(p.requests(), 0);
    EXPECT_EQ(page->topArea()->banner()->lineCount(), 0);
    // An empty banner asks for no height and so leaves no gap at the top of the page.
    EXPECT_EQ(page->topArea()->banner()->sizeHint().height(), 0);
}

// The decision is made once per run. A load without a candidate uses it up just as a shown pop-up
// does, so a tagged notice that arrives later stays in the banner.
TEST(DashboardNotices, NoCandidateMeansNoPopUpForTheRun)
{
    PanelNotices p;
    p.answer(Json::array({plainNotice}));
    DashboardWindow w;
    w.open(panelServices(w, p, 1));
    pumpUntil(w, [&] { return !dashboardNoticeMemory().notices.empty(); });
    w.pass(1000ms);
    EXPECT_EQ(w.window.topDialog<widgets::NoticePopupDialog>(), nullptr);
    EXPECT_TRUE(dashboardNoticeMemory().popupNoticeShown) << "decided: later loads never pop up";
    // A second page state, driven directly and without a view, stands for the later load. It gets
    // a notice that would qualify and must still not start the wait.
    DashboardPageState probe(w.c, test::fakeServices(w.calls, &w.newVersion), w.window.nav, false);
    probe.showPopupNotice({{{"show", 1}, {"tags", {"popup"}}}});
    EXPECT_FALSE(probe.popupPending());
}

// Closes the page inside the 500 ms between the reply and the dialog. The pending timer must go
// with the page, and the run's one pop-up must not count as used.
TEST(DashboardNotices, PageGoneBeforeThePopUp)
{
    PanelNotices p;
    p.answer(Json::array({{{"title", "T"}, {"show", 1}, {"tags", {"popup"}}}}));
    DashboardWindow w;
    DashboardView* page = w.open(panelServices(w, p, 1));
    // Waits for the pending state itself, since closing any earlier would test the load and not
    // the pop-up.
    pumpUntil(w, [&] { return page->state()->popupPending(); });
    ASSERT_TRUE(page->state()->popupPending());
    w.window.nav->top()->close();
    w.window.settle();
    // Objects given to deleteLater are not removed by plain event processing at this level.
    // Sending the deferred deletes by hand makes sure the page is really destroyed before time
    // moves on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.pass(1000ms);
    EXPECT_EQ(w.window.topDialog<widgets::NoticePopupDialog>(), nullptr);
    // So the flag is set when the dialog opens or when there is no candidate, not when the wait
    // begins.
    EXPECT_FALSE(dashboardNoticeMemory().popupNoticeShown) << "a later load may still pop it up";
}

// At 200 ms the 500 ms load timer is still waiting. Closing the page then has to cancel even the
// configuration read, the first step of a load.
TEST(DashboardNotices, PageGoneBeforeTheLoad)
{
    PanelNotices p;
    p.answer(Json::array({plainNotice}));
    DashboardWindow w;
    w.open(panelServices(w, p, 1));
    w.pass(200ms);
    w.window.nav->top()->close();
    w.window.settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.pass(1000ms);
    EXPECT_EQ(w.calls->configReads, 0);
    EXPECT_TRUE(dashboardNoticeMemory().notices.empty());
}

// Notice text comes from the server, so it must not make the application read files or fetch
// pictures, and only a web link may reach the system's URL opener.
TEST(DashboardNotices, ContentLoadsNothingAndOnlyWebLinksLeave)
{
    corvanta::test::FakeUrlOpener opener;
    widgets::NoticeText text(QStringLiteral("<p>a<img src=\"file:///etc/hostname\"><img src=\"https://x.test/i.png\">"
                                            "<link rel=stylesheet href=\"file:///tmp/s.css\"></p>"));
    EXPECT_EQ(text.resourceRequests(), 0);
    // Asks the document directly as well, because a picture could be loaded without passing the
    // request counter.
    EXPECT_TRUE(text.document()->resource(QTextDocument::ImageResource, QUrl("file:///etc/hostname")).isNull());
    EXPECT_TRUE(widgets::NoticeText::openLink(QUrl("https://example.test/a")));
    EXPECT_FALSE(widgets::NoticeText::openLink(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(widgets::NoticeText::openLink(QUrl("javascript:alert(1)")));
    // One entry for three calls: the file and javascript links were stopped before the opener, not
    // merely reported as refused.
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], QUrl("https://example.test/a"));
}

// Pictures a hostile notice names on this machine: absolute, file: and
// relative (from the working folder), all one red that no notice draws.
struct LocalPictures {
    QTemporaryDir dir;
    // Taken before the constructor body changes the working folder, which is global to the
    // process.
    QString previous = QDir::currentPath();
    LocalPictures()
    {
        QImage red(24, 24, QImage::Format_RGB32);
        red.fill(Qt::red);
        red.save(dir.filePath(QStringLiteral("red.png")));
        // Makes the relative name "red.png" point at a real file. Without it the third picture
        // would be missing in any case and would prove nothing.
        QDir::setCurrent(dir.path());
    }
    // Leaves the folder before the members go, since QTemporaryDir deletes it in its own
    // destructor afterwards.
    ~LocalPictures() { QDir::setCurrent(previous); }
    QString images() const
    {
        const QString file = dir.filePath(QStringLiteral("red.png"));
        return QStringLiteral("<img src=\"%1\"><img src=\"file://%1\"><img src=\"red.png\">").arg(file);
    }
    // Renders the widget with its children and looks for a single pure red pixel. One is enough,
    // because even a clipped picture would leave some of its 24 by 24.
    static bool drawnIn(QWidget* widget)
    {
        const QImage shot = widget->grab().toImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, y) == QColor(Qt::red))
                    return true;
        return false;
    }
};

TEST(DashboardNotices, TheInertTextDrawsNoLocalPicture)
{
    LocalPictures pictures;
    widgets::NoticeText text(QStringLiteral("<p>a</p>") + pictures.images());
    // Gives the layout room for the text and the pictures, so that one that did load would lie
    // inside the grabbed area.
    text.resize(312, 200);
    EXPECT_FALSE(LocalPictures::drawnIn(&text));
}

// The same three pictures, now through the richer Markdown renderer that the application can plug
// into the dialog, and sent by the panel like any other notice.
TEST(DashboardNotices, ThePopUpShowsItsContentThroughTheNoticeRenderer)
{
    LocalPictures pictures;
    // The maker is a setting of the whole process. It has to be in place before the dialog is
    // built, since that is when the content widget is made.
    widgets::setNoticeContentMaker([](const QString& content) -> QWidget* {
        return commerce::buildNoticeRichText(content);
    });
    PanelNotices p;
    // The blank line ends the Markdown paragraph, so the pictures form a block of their own and
    // the plain text still starts with the sentence.
    const QString content = QStringLiteral("**Tokyo** is up\n\n") + pictures.images();
    p.answer(Json::array({{{"title", "New nodes"}, {"content", content.toStdString()}, {"show", 1}, {"tags", {"popup"}}}}));
    DashboardWindow w;
    w.open(panelServices(w, p, 1));
    pumpUntil(w, [&] { return !dashboardNoticeMemory().notices.empty(); });
    w.pass(500ms);
    auto* dialog = w.window.topDialog<widgets::NoticePopupDialog>();
    // Taken out before the first ASSERT: a failing ASSERT leaves the test at once and would hand
    // the maker on to later tests. The dialog has its content by now and is not changed.
    widgets::setNoticeContentMaker(nullptr);
    ASSERT_NE(dialog, nullptr);
    auto* shown = dialog->content()->findChild<commerce::NoticeRichText*>();
    ASSERT_NE(shown, nullptr);
    // The asterisks are gone from the plain text, which shows that the content was parsed and not
    // just displayed.
    EXPECT_TRUE(shown->document().toPlainText().startsWith(QStringLiteral("Tokyo is up"))) << "Markdown, rendered";
    EXPECT_FALSE(LocalPictures::drawnIn(dialog));
}

// ---- Feature sheet

TEST(FeatureSheet, TheMacOsCardsInOrder)
{
    using enum core::DashboardWidget;
    EXPECT_EQ(featureSheetWidgets(), (std::vector<core::DashboardWidget>{tunButton, systemProxyButton, intranetIp,
                                                                         campusNetwork, scriptsButton, addedRulesButton,
                                                                         landingProxyButton}));
}

// The breakpoint is tried one pixel apart: 600 still opens from the bottom, 601 from the side,
// where the panel is also limited to 360 pixels.
TEST(FeatureSheet, BottomSheetAt600SideSheetAt601)
{
    for (int width : {600, 601}) {
        SCOPED_TRACE(width);
        DashboardWindow w({width, 700});
        DashboardView* page = w.open();
        QTest::mouseClick(page->featureAction(), Qt::LeftButton);
        w.window.settle();
        auto* sheet = w.window.nav->top()->widget()->findChild<widgets::SheetProps*>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->type(), width <= 600 ? widgets::SheetType::bottomSheet : widgets::SheetType::sideSheet);
        if (width > 600) {
            EXPECT_LE(w.window.nav->top()->widget()->findChild<widgets::SideSheetPanel*>()->width(), 360);
        }
        auto* content = qobject_cast<FeatureSheetContent*>(sheet->body());
        ASSERT_NE(content, nullptr);
        // The seven cards come in the order checked above, so index 0 is the TUN card, 3 the
        // campus network and 4 the scripts. Each is 80 high, one dashboard row at text scale 1.
        ASSERT_EQ(content->cards().size(), 7u);
        for (QWidget* card : content->cards())
            EXPECT_EQ(card->height(), 80);
        // Nobody registered the other four: disabled, with their titles.
        EXPECT_TRUE(content->cards()[0]->isEnabled());
        EXPECT_FALSE(content->cards()[3]->isEnabled());
        EXPECT_EQ(content->cards()[4]->findChild<widgets::AppCardHeader*>()->title(), QStringLiteral("Override script"));
    }
}

// The cards are built directly, outside the sheet, to check both directions: a click writes the
// setting, and a setting changed elsewhere moves the switch.
TEST(FeatureSheet, CardsSwitchTheSettingsAndShowTheAddress)
{
    DashboardWindow w;
    w.open();
    QWidget* tun = newTunCard(w.c, w.window.nav->top()->widget());
    QWidget* proxy = newSystemProxyCard(w.c, w.window.nav->top()->widget());
    auto* tunSwitch = tun->findChild<QAbstractButton*>();
    tunSwitch->click();
    EXPECT_TRUE(w.c.read(storage::patchClashConfigProvider).tun.enable);
    // Read first and compared as a flip, so the test does not depend on the default.
    const bool was = w.c.read(storage::networkSettingProvider).systemProxy;
    proxy->findChild<QAbstractButton*>()->click();
    EXPECT_EQ(w.c.read(storage::networkSettingProvider).systemProxy, !was);
    w.c.notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([](core::ClashConfig r) {
        r.tun.enable = false;
        return r;
    });
    EXPECT_FALSE(tunSwitch->isChecked()) << "a change elsewhere shows at once";

    QWidget* ip = newIntranetIpCard(w.c, w.window.nav->top()->widget());
    auto* spinner = ip->findChild<widgets::CircularProgress*>();
    auto* copy = ip->findChild<widgets::IconButton*>(QStringLiteral("copyAddress"));
    // isHidden asks for the widget's own state. isVisible would also depend on its parents, and
    // the card is not shown by this test.
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_FALSE(copy->isEnabled());
    // One change of the provider has to move both parts: the spinner goes and the copy button
    // wakes, as there is now something to copy.
    w.c.set(storage::localIpProvider, std::optional<QString>(QStringLiteral("192.168.1.20")));
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_TRUE(copy->isEnabled());
}

// ---- connection controls

TEST(DashboardControls, TwoTapsWithinASecondStopOnce)
{
    DashboardWindow w;
    DashboardView* page = w.open();
    // A run time that is set is what marks the connection as started. The power button reads its
    // state from it.
    w.c.set(storage::runTimeProvider, std::optional<std::int64_t>(5000));
    ConnectPowerButton* power = page->statusSection()->quickConnect()->power();
    ASSERT_TRUE(power->isStart());
    // The argument is the present state, so true asks for a stop and the service receives false.
    // The first tap acts at once, and the window only holds back those after it.
    page->state()->tapPowerButton(true);
    w.pass(900ms);
    page->state()->tapPowerButton(true);
    w.window.settle();
    EXPECT_EQ(w.calls->updateStatus, std::vector<bool>{false});
    w.pass(200ms);
    // 1100 ms after the first tap but 200 ms after the dropped one, so a dropped tap does not
    // lengthen the window. The check follows without settling: the call happens inside the tap.
    page->state()->tapPowerButton(true);
    EXPECT_EQ(w.calls->updateStatus, (std::vector<bool>{false, false})) << "a new window after the second";
}

// The account is checked before the service is called. The reason given by the account is shown as
// it is, and the longer text is used only when there is none.
TEST(DashboardControls, AnInvalidAccountStartsNothing)
{
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, QStringLiteral("You currently do not have a valid subscription package, please purchase after use")},
        {QStringLiteral("Please log in"), QStringLiteral("Please log in")},
    };
    for (const auto& [message, shown] : cases) {
        DashboardWindow w;
        DashboardView* page = w.open();
        w.c.notifier(storage::accountStatusProvider).setStatus({false, message});
        page->state()->tapPowerButton(false);
        w.window.settle();
        EXPECT_TRUE(w.calls->updateStatus.empty());
        EXPECT_EQ(w.window.lastMessage(), shown);
    }
}

// Tried with the system proxy off and on, because the start must leave it on either way. Flipping
// it blindly would turn it off for those who already had it on.
TEST(DashboardControls, AValidStartWritesTheSystemProxyOn)
{
    for (bool proxyOn : {false, true}) {
        DashboardWindow w;
        DashboardView* page = w.open();
        w.c.notifier(storage::networkSettingProvider).updateNetworkSettingState([proxyOn](core::NetworkProps p) {
            p.systemProxy = proxyOn;
            return p;
        });
        w.c.notifier(storage::accountStatusProvider).setStatus(storage::AccountStatus::usable());
        page->state()->tapPowerButton(false);
        // A second tap with no time gone by: it must neither start twice nor flip the proxy back.
        page->state()->tapPowerButton(false);
        EXPECT_TRUE(w.c.read(storage::networkSettingProvider).systemProxy);
        // Only calls through the controller are counted. The test's own change above goes to the
        // notifier and leaves the count at 0.
        EXPECT_EQ(w.calls->networkSettingUpdates, proxyOn ? 0 : 1) << "turned over through the controller when off";
        EXPECT_EQ(w.calls->updateStatus, std::vector<bool>{true});
    }
}

TEST(DashboardControls, TheSameModeCallsNothing)
{
    DashboardWindow w;
    DashboardView* page = w.open();
    OutboundModeSelector* selector = page->statusSection()->modeSelector();
    ASSERT_EQ(selector->mode(), core::Mode::rule);
    // Segment 0 is rule, the mode already in use, so the click is swallowed. Segment 1 is global
    // and goes to the service.
    QTest::mouseClick(selector, Qt::LeftButton, {}, selector->segmentRect(0).center());
    EXPECT_TRUE(w.calls->changeMode.empty());
    QTest::mouseClick(selector, Qt::LeftButton, {}, selector->segmentRect(1).center());
    EXPECT_EQ(w.calls->changeMode, std::vector<core::Mode>{core::Mode::global});
    // The fake service only records the call, so the test changes the configuration itself. The
    // selector takes its mode from there.
    w.c.notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([](core::ClashConfig r) {
        r.mode = core::Mode::global;
        return r;
    });
    EXPECT_EQ(selector->mode(), core::Mode::global) << "follows the configuration";
}

// Connected and disconnected end in the same restart and differ only in the question. While
// connecting, the button must not open anything.
TEST(DashboardControls, TheStatusButtonAsksAccordingToTheStatus)
{
    struct Case {
        core::CoreStatus status;
        const char* asked;  // none: nothing
    };
    for (const Case k : {Case{core::CoreStatus::connecting, nullptr},
                         Case{core::CoreStatus::connected, "Are you sure you want to restart the core?"},
                         Case{core::CoreStatus::disconnected, "Are you sure you want to force restart the core?"}}) {
        DashboardWindow w;
        DashboardView* page = w.open();
        w.c.set(storage::coreStatusProvider, k.status);
        CoreStatusButton* button = page->coreStatusCard()->statusButton();
        ASSERT_EQ(button->status(), k.status);
        // The top route before the click tells whether a dialog was opened: unchanged means none.
        const widgets::Route* before = w.window.nav->top();
        button->click();
        w.window.settle();
        if (!k.asked) {
            EXPECT_EQ(w.window.nav->top(), before);
            continue;
        }
        ASSERT_NE(w.window.nav->top(), before);
        QList<QLabel*> labels = w.window.nav->top()->widget()->findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                [&](QLabel* l) { return l->text() == QString::fromUtf8(k.asked); }));
        // The button is found by its text, so the test does not depend on the order of the
        // dialog's buttons.
        for (auto* b : w.window.nav->top()->widget()->findChildren<widgets::Button*>())
            if (b->text() == QStringLiteral("Confirm"))
                b->click();
        w.window.settle();
        EXPECT_EQ(w.calls->restartCore, 1);
    }
}

// The flag lives in the window fixture and the services hold its address, so setting it reaches
// the page that is already open.
TEST(DashboardControls, TheNewVersionBadgeFollowsTheFlag)
{
    DashboardWindow w;
    DashboardView* page = w.open();
    NewVersionBadge* badge = page->coreStatusCard()->badge();
    EXPECT_TRUE(badge->isHidden());
    w.newVersion.set(true);
    EXPECT_FALSE(badge->isHidden());
    QTest::mouseClick(badge, Qt::LeftButton);
    w.window.settle();
    EXPECT_EQ(w.calls->updateDialog, 1);
}

TEST(DashboardControls, RunTimeAndSpeedShowWhileStarted)
{
    DashboardWindow w;
    DashboardView* page = w.open();
    QuickConnectButton* quick = page->statusSection()->quickConnect();
    EXPECT_FALSE(quick->hint()->isHidden());
    EXPECT_TRUE(quick->speed()->isHidden());
    // With motion on the pulse runs; its frames are stepped by hand below.
    widgets::AnimationController::setJumpToEnd(false);
    w.c.set(storage::runTimeProvider, std::optional<std::int64_t>(3'725'000));
    EXPECT_EQ(quick->runTimeLabel()->text(), QStringLiteral("01:02:05"));
    EXPECT_FALSE(quick->speed()->isHidden());
    // No sample has come in yet, so the card shows zero. The text is built with the same function
    // as the card's, to leave the unit and format to it.
    EXPECT_EQ(quick->speed()->downText(), QString(core::buildTrafficShow(0.0).value + core::buildTrafficShow(0.0).unit));
    // The first figure is upload and the second download: 2048 bytes read 2KB, 1536 * 1024 bytes
    // read 1.5MB.
    w.c.notifier(storage::trafficsProvider).add(core::Traffic{base::Number(2048), base::Number(1536 * 1024)});
    EXPECT_EQ(quick->speed()->upText(), QStringLiteral("2KB"));
    EXPECT_EQ(quick->speed()->downText(), QStringLiteral("1.5MB"));
    // The pulse repeats: out to its widest over 2 s, back, and out again.
    widgets::AnimationController* pulse = quick->power()->controller();
    EXPECT_TRUE(pulse->isAnimating());
    EXPECT_EQ(pulse->status(), widgets::AnimationStatus::forward);
    // The time counts within the present leg. 2000 ms ends the way out, where the scale is 1.15
    // and the direction turns. The same 2000 below then ends the way back at 1.0.
    pulse->setCurrentTime(2000);
    EXPECT_DOUBLE_EQ(quick->power()->pulseScale(), 1.15);
    EXPECT_TRUE(pulse->isAnimating()) << "it turns at its end instead of stopping";
    EXPECT_EQ(pulse->status(), widgets::AnimationStatus::reverse);
    pulse->setCurrentTime(2000);
    EXPECT_DOUBLE_EQ(quick->power()->pulseScale(), 1.0);
    EXPECT_TRUE(pulse->isAnimating());
    EXPECT_EQ(pulse->status(), widgets::AnimationStatus::forward);
    // An empty run time means stopped. The pulse must end and return to 0, so that the next start
    // begins from the resting size.
    w.c.set(storage::runTimeProvider, std::optional<std::int64_t>{});
    EXPECT_FALSE(quick->power()->isStart());
    EXPECT_FALSE(pulse->isAnimating()) << "no pulse while stopped";
    EXPECT_DOUBLE_EQ(pulse->value(), 0) << "reset when stopped";
    // The switch is static and shared by the whole process. Only EXPECTs stand in between, so a
    // failure still gets here to put it back.
    widgets::AnimationController::setJumpToEnd(true);
}

// A run started with motion on, so the pulse runs; stopped, motion off
// again, as it goes.
class RunningPulse {
public:
    // Motion has to be on before the run time is set, because that is what starts the pulse. With
    // jumping to the end still on, it would not run.
    RunningPulse(DashboardWindow& w, DashboardView* page) : w_(w)
    {
        widgets::AnimationController::setJumpToEnd(false);
        w.c.set(storage::runTimeProvider, std::optional<std::int64_t>(1000));
        w.window.settle();
        power = page->statusSection()->quickConnect()->power();
    }
    // Stops the run while motion is still on, then restores the shared switch. The object must be
    // declared after the window, so that it goes first and the reference is still good.
    ~RunningPulse()
    {
        w_.c.set(storage::runTimeProvider, std::optional<std::int64_t>{});
        widgets::AnimationController::setJumpToEnd(true);
    }
    ConnectPowerButton* power = nullptr;

private:
    DashboardWindow& w_;
};

TEST(DashboardControls, ThePulsePaintsItsOwnRectangleOncePerStep)
{
    DashboardWindow w;
    DashboardView* page = w.open();
    const RunningPulse running(w, page);
    ConnectPowerButton* power = running.power;
    widgets::AnimationController* pulse = power->controller();
    corvanta::test::PaintLog paints(power->window());
    // The controller's value runs over one 2 s leg of steps.
    constexpr double leg = 2 * ConnectPowerButton::stepsPerSecond;
    // 4.0, 4.7 and 8.0 land on steps 4, 5 and 8, as the value is rounded to the nearest step, and
    // 4.3 stays on 4. Events are processed after each value because Qt would otherwise merge the
    // updates into one paint.
    for (double step : {4.0, 4.3, 4.7, 8.0}) {
        pulse->setValue(step / leg);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(paints.count(power), 3) << "4.3 falls on step 4";
    EXPECT_EQ(paints.countBeneath(power), 0) << "the page below is not painted again";
}

// The rings and glow are kept as the alpha of their top half and tinted as
// painted: the frame must still be the primary colour over the page, the
// same below the centre as above it, in both themes.
TEST(DashboardControls, ThePulseIsThePrimaryColourOverThePageAndMirrored)
{
    for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
        SCOPED_TRACE(mode == core::ThemeMode::dark ? "dark" : "light");
        DashboardWindow w;
        auto* scope = new widgets::ThemeScope(w.window.host);
        // The mode is set before the page opens, so the button is built and painted in that theme
        // from the start.
        scope->setMode(mode);
        DashboardView* page = w.open();
        const RunningPulse running(w, page);
        ConnectPowerButton* power = running.power;
        for (double value : {0.0, 0.35, 1.0}) {
            power->controller()->setValue(value);
            QCoreApplication::processEvents();
            w.window.settle();
            // Without an alpha channel the pixels are the final colours over the page, which is
            // what the comparison needs.
            const QImage shot = power->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QColor page = shot.pixelColor(0, 0);  // a corner: beyond the glow
            const QColor primary = widgets::Theme::of(power).colors.primary;
            const int cx = shot.width() / 2;
            const int h = shot.height();
            // Between the disc's rim and the box's edge, above and below.
            for (int y = 2; y < (h - power->buttonSize()) / 2 - 2; y += 3) {
                // Rows are compared on the centre line. Row y mirrors row h - 1 - y, so row 2 of a
                // 200-pixel box is checked against row 197.
                const QColor above = shot.pixelColor(cx, y);
                EXPECT_EQ(above, shot.pixelColor(cx, h - 1 - y)) << "row " << y;
                // On the way from the page's colour to the primary one, the
                // same share of it in every channel.
                const double channels[3][2] = {{page.redF(), primary.redF()},
                                               {page.greenF(), primary.greenF()},
                                               {page.blueF(), primary.blueF()}};
                const double seen[3] = {above.redF(), above.greenF(), above.blueF()};
                double share = -1;
                for (int k = 0; k < 3; ++k) {
                    const double span = channels[k][1] - channels[k][0];
                    // A channel that hardly differs between the two colours says little: one 8-bit
                    // level over a span of 0.25 is already 0.016 of the share. The limits below
                    // allow for that much rounding.
                    if (std::abs(span) < 0.25)
                        continue;
                    // Works in both directions. From 1.0 on the page to 0.2 in the primary, a seen
                    // 0.8 gives -0.2 / -0.8 = 0.25.
                    const double at = (seen[k] - channels[k][0]) / span;
                    EXPECT_GE(at, -0.02) << "row " << y;
                    EXPECT_LE(at, 1.02) << "row " << y;
                    // The first channel with a usable span sets the share and the others must
                    // agree with it. A wrong tint would mix the channels in different proportions.
                    if (share < 0)
                        share = at;
                    else
                        EXPECT_NEAR(at, share, 0.04) << "row " << y << " channel " << k;
                }
            }
        }
    }
}

// Checks the two sides of the step rate: no more wake-ups than there are steps, and steps fine
// enough for the eye.
TEST(DashboardControls, ThePulseIsSteppedByItsOwnTimerAtARateItsRingsNeed)
{
    DashboardWindow w;
    DashboardView* page = w.open();
    const RunningPulse running(w, page);
    ConnectPowerButton* power = running.power;
    const int from = power->step();
    int ticks = 0;
    QObject::connect(power->controller(), &widgets::AnimationController::valueChanged, power, [&] { ++ticks; });
    // One second is half of the 2 s way out, so the pulse does not turn meanwhile and the step
    // number only grows.
    w.window.clock.advance(1000ms);
    EXPECT_EQ(ticks, ConnectPowerButton::stepsPerSecond) << "one wake per step, none between";
    EXPECT_EQ(power->step() - from, ConnectPowerButton::stepsPerSecond) << "the phase from the time gone by";
    // Few enough steps to be cheap, enough that the rings grow by under a
    // pixel a step: the pulse looks smooth.
    constexpr int leg = 2 * ConnectPowerButton::stepsPerSecond;
    // The full width of the drawing: the button with the room for its rings on both sides.
    const double extent = power->buttonSize() + 2.0 * ConnectPowerButton::ringRoom;
    double previous = 1.0, largest = 0;
    for (int s = 0; s <= leg; ++s) {
        power->controller()->setValue(double(s) / leg);
        // A value of s / leg must give step s exactly. If rounding slipped to a neighbour, one
        // step would be drawn twice and the next would jump.
        ASSERT_EQ(power->step(), s);
        // The change in scale times half the extent is how far the outer edge moves in this step.
        // A whole leg adds 0.15 to the scale, so each 100 pixels of extent move the edge by 7.5
        // pixels in all.
        largest = std::max(largest, (power->pulseScale() - previous) * extent / 2);
        previous = power->pulseScale();
    }
    // A pulse that did not grow at all would pass the upper limit too, so some growth is required
    // first.
    EXPECT_GT(largest, 0);
    EXPECT_LT(largest, 1.0);
}

// The text changes each second while connected. The label keeps one size whatever the digits, so
// no layout runs and the paint stays inside it.
TEST(DashboardControls, TheRunTimeCountsInItsOwnRectangle)
{
    DashboardWindow w;
    DashboardView* page = w.open();
    QuickConnectButton* quick = page->statusSection()->quickConnect();
    w.c.set(storage::runTimeProvider, std::optional<std::int64_t>(1000));
    w.window.settle();
    const QRect before = quick->runTimeLabel()->geometry();
    corvanta::test::PaintLog paints(quick->window());
    // 1 and 8 differ in width in a proportional font.
    for (std::int64_t ms : {11'000, 18'000, 81'000})
        w.c.set(storage::runTimeProvider, std::optional<std::int64_t>(ms));
    w.window.settle();
    QWidget* label = quick->runTimeLabel();
    EXPECT_EQ(label->geometry(), before) << "a steady size: nothing moves";
    EXPECT_GE(paints.count(label), 1);
    // The log works in window coordinates, so the label's rectangle is mapped there before
    // comparing. Including what lies beneath shows that no parent painted a wider area either.
    const QRect own(label->mapTo(label->window(), QPoint()), label->size());
    EXPECT_EQ(paints.regionWithBeneath(label).boundingRect(), own);
    w.c.set(storage::runTimeProvider, std::optional<std::int64_t>{});
}


// Plays the two updates of a running second, run time and traffic, and checks who painted, how
// often and where. The cases run in order on one page, so each is measured against the sample
// before it.
TEST(DashboardControls, ASecondOfStatsRepaintsTheChangedTextsOnlyOnce)
{
    DashboardWindow w;
    DashboardView* page = w.open();
    QuickConnectButton* quick = page->statusSection()->quickConnect();
    NetworkSpeedCard* speed = quick->speed();
    auto sample = [&w](double up, double down) {
        w.c.notifier(storage::trafficsProvider).add(core::Traffic{base::Number(up), base::Number(down)});
    };
    std::int64_t runMs = 1000;
    w.c.set(storage::runTimeProvider, std::optional<std::int64_t>(runMs));
    sample(2048, 1536 * 1024);  // 2KB up, 1.5MB down
    // The opening layout and its paints have to be over before the log starts, or they would be
    // counted in the first case.
    w.window.settle();
    w.window.settle();
    auto inWindow = [](QWidget* widget, QRect r) { return r.translated(widget->mapTo(widget->window(), QPoint())); };
    corvanta::test::PaintLog paints(quick->window());
    struct Case {
        const char* what;
        double up, down;
        int changed;  // -1 none, 0 download, 1 upload, 2 both
    };
    // Each row changes only what it names relative to the row above: the third keeps 1638 * 1024
    // for download and lifts upload from 2KB to 3KB. A new text of the same width can stay in the
    // old rectangle, which is what makes an exact region possible.
    const Case cases[] = {
        {"the same sample", 2048, 1536 * 1024, -1},
        {"download alone, as wide", 2048, 1638 * 1024, 0},
        {"upload alone, as wide", 3072, 1638 * 1024, 1},
        {"both, one shorter", 3000, 1.5 * 1024 * 1024 * 1024, 2},
        {"both, longer", 300'000, 999'999, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        paints.clear();
        // Taken before the sample, since the paint is expected exactly where the old figure stood.
        const QRect before[2] = {speed->figureRect(0), speed->figureRect(1)};
        const QRect cardBefore = speed->geometry();
        runMs += 1000;
        // The run time moves by a full second in every case, so its label has to paint exactly
        // once even when the traffic stays the same.
        w.c.set(storage::runTimeProvider, std::optional<std::int64_t>(runMs));
        sample(k.up, k.down);
        w.window.settle();
        EXPECT_EQ(speed->geometry(), cardBefore) << "nothing around moves";
        QWidget* runTime = quick->runTimeLabel();
        EXPECT_EQ(paints.count(runTime), 1);
        EXPECT_EQ(paints.region(runTime), QRegion(inWindow(runTime, runTime->rect())));
        // A repeated sample reaches the card but changes no text, so it must not cause a paint.
        EXPECT_EQ(paints.count(speed), k.changed < 0 ? 0 : 1);
        if (k.changed == 0 || k.changed == 1) {
            EXPECT_EQ(paints.region(speed), QRegion(inWindow(speed, before[k.changed])));
        } else if (k.changed == 2) {
            // With both figures changing and their widths too, the exact area is not fixed. It
            // only has to stay within the card.
            EXPECT_TRUE(QRegion(inWindow(speed, speed->rect())).contains(paints.region(speed).boundingRect()));
        }
        // Goes through every widget in the log, so a paint by the page, a parent or a neighbour
        // fails here with its class name.
        for (const auto& [widget, n] : paints.counts())
            EXPECT_TRUE(n == 0 || widget == runTime || widget == speed)
                << widget->metaObject()->className() << " painted " << n << " times";
    }
    w.c.set(storage::runTimeProvider, std::optional<std::int64_t>{});
}

// ---- the foreground refresh timer

TEST(ForegroundRefreshTimer, IdleAndRunning)
{
    using widgets::AppLifecycleState;
    corvanta::test::VirtualClock clock;
    struct Case {
        const char* name;
        bool running, items;
        AppLifecycleState event;
        bool after;
    };
    // Resuming starts an idle timer only if there are items to refresh. Inactive and paused stop a
    // running one, hidden leaves it running, and detached does not start an idle one.
    const Case cases[] = {
        {"idle, resumed with items", false, true, AppLifecycleState::resumed, true},
        {"idle, resumed without items", false, false, AppLifecycleState::resumed, false},
        {"running, resumed", true, true, AppLifecycleState::resumed, true},
        {"running, inactive", true, true, AppLifecycleState::inactive, false},
        {"running, paused", true, true, AppLifecycleState::paused, false},
        {"running, hidden", true, true, AppLifecycleState::hidden, true},
        {"idle, detached", false, true, AppLifecycleState::detached, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int ticks = 0;
        bool items = k.items;
        widgets::ForegroundRefreshTimer timer([&] { return items; }, [&] { ++ticks; }, nullptr, false);
        if (k.running)
            timer.start();
        // The event comes 5 s into the 15 s period, so a timer that is kept and one that is
        // started anew tick at different times.
        clock.advance(5s);
        timer.onAppLifecycleChanged(k.event);
        EXPECT_EQ(timer.isRunning(), k.after);
        clock.advance(10s);
        // The clock is at 5 + 10 = 15 s here and at 20 s after the next step. A timer resumed
        // while running must tick at 15 s, which shows that it was not restarted at 5 s.
        const int atFifteen = ticks;
        clock.advance(5s);
        // A timer (re)started at 5 s ticks first at 20 s; one kept from 0 s at 15 s.
        if (!k.after)
            EXPECT_EQ(ticks, 0);
        else if (k.running)
            EXPECT_EQ(atFifteen, 1);
        else
            EXPECT_EQ(std::make_pair(atFifteen, ticks), std::make_pair(0, 1));
    }
}

// The tick callback refers to a local of its owner, so after disposal neither the clock nor a
// change of the application's state may reach it.
TEST(ForegroundRefreshTimer, DisposalEndsTicksAndNotifications)
{
    corvanta::test::VirtualClock clock;
    int ticks = 0;
    auto timer = std::make_unique<widgets::ForegroundRefreshTimer>([] { return true; }, [&] { ++ticks; });
    timer->start();
    timer->start();
    clock.advance(15s);
    EXPECT_EQ(ticks, 1) << "one timer after two starts";
    timer.reset();
    // Four full periods, in which a timer left behind would have ticked.
    clock.advance(60s);
    EXPECT_EQ(ticks, 1);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);  // reaches nobody
}

}  // namespace
}  // namespace corvanta::views
