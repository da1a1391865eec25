// The resources page: file ages, address edits, and the sync against the
// stand-in core (an empty answer reads the file again, an error answer
// reaches the "tip" dialog, no answer is an error).

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "core/core_controller.h"
#include "core/core_fixture.h"
#include "storage/config_providers.h"
#include "support/scoped_locale.h"
#include "views/resources/geo_item.h"
#include "views/resources/resources_state.h"
#include "views/resources/resources_view.h"
#include "views/views_fixture.h"
#include "widgets/button.h"
#include "widgets/chips.h"
#include "widgets/dialogs.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

namespace corvanta::views {
namespace {

using namespace std::chrono_literals;

TEST(GeoRules, RelativeTimesInWholeUnits)
{
    // A fixed instant keeps the cases independent of the day the test runs.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'767'225'600'000);
    // Units are cut down to whole ones, not rounded: 59 days are 1 month and 90 minutes are 1
    // hour. Below a minute, or for a time ahead of now (-3600 is an hour in the future), the text
    // is "Just now".
    const std::pair<qint64, const char*> cases[] = {
        {400LL * 86400, "1 years ago"}, {59LL * 86400, "1 months ago"}, {29LL * 86400, "29 days ago"},
        {90LL * 60, "1 hours ago"},     {59, "Just now"},                {-3600, "Just now"},
        {86400, "1 days ago"},          {5LL * 60, "5 minutes ago"},
    };
    for (auto [secondsAgo, text] : cases)
        EXPECT_EQ(formatRelativeTime(now.addSecs(-secondsAgo), now), QString::fromLatin1(text)) << secondsAgo;

    corvanta::test::VirtualClock clock;
    // The call without a second argument takes the present from the clock created above. Three
    // whole days come out only if that clock stands less than a day past 1'767'225'600'000 ms.
    EXPECT_EQ(formatRelativeTime(QDateTime::fromMSecsSinceEpoch(1'767'225'600'000 - 3LL * 86400'000)),
              QStringLiteral("3 days ago"))
        << "against the scheduler's clock";
}

TEST(GeoRules, UrlsAndTheMapForm)
{
    for (const char* yes : {"http://a", "https://x.org/geo.dat", "ftp://h/f"})
        EXPECT_TRUE(isUrl(QString::fromLatin1(yes))) << yes;
    // The scheme has to stand at the very start and in lower case, so a leading space, a word
    // before it or "HTTPS" is refused.
    for (const char* no : {"", "HTTPS://x.org", " https://x.org", "file:///etc/passwd", "x https://y", "www.x.org"})
        EXPECT_FALSE(isUrl(QString::fromLatin1(no))) << no;

    core::GeoXUrl urls;
    // An empty address counts as removed and reads back as no value. The round trip through the
    // map therefore does not keep the removal: the rebuilt record has the default address again.
    urls.asn.clear();
    EXPECT_EQ(geoXUrlValue(urls, QStringLiteral("asn")), std::nullopt) << "a removed address";
    const core::GeoXUrl rebuilt = geoXUrlFromMap(geoXUrlToMap(urls));
    EXPECT_EQ(rebuilt.asn, core::GeoXUrl{}.asn) << "a missing key takes the default";
    // An alpha of 204 out of 255 is 80 percent. A missing colour stays missing and is not replaced
    // by a soft default.
    EXPECT_EQ(withSoftColor(QColor(10, 20, 30))->alpha(), 204);
    EXPECT_EQ(withSoftColor(std::nullopt), std::nullopt);
}

// Scripted dialog answers and what the item was told.
struct FakeGeoAsks {
    // Without a value it plays a dialog that closed with no address chosen.
    std::optional<QString> answer;
    std::vector<std::pair<QString, QString>> told;
    // Keeps the default passed at the latest call, so a test can see what the reset would offer.
    std::optional<QString> offeredDefault;

    GeoItemAsks asks()
    {
        // Both callbacks capture this, so the fake has to outlive the state that holds them. In
        // the test it is declared before the state and is therefore destroyed after it.
        GeoItemAsks a;
        a.askUrl = [this](QString, QString, std::optional<QString> d) -> QCoro::Task<std::optional<QString>> {
            offeredDefault = d;
            std::optional<QString> chosen = answer;
            co_return chosen;
        };
        a.tell = [this](QString title, QString text) -> QCoro::Task<> {
            told.emplace_back(title, text);
            co_return;
        };
        return a;
    }
};

TEST(GeoEdit, UnchangedEmptyAndInvalidAddressesStoreNothing)
{
    base::rx::Container c;
    FakeGeoAsks fake;
    // The edit never reaches the core.
    GeoDataItemState state(c, core::coreController(), geoItems()[0], fake.asks());
    const core::GeoXUrl before = c.read(storage::patchClashConfigProvider).geoXUrl;

    // Two answers that must change nothing: a dialog closed without one, and the stored address
    // given back as it was.
    for (std::optional<QString> answer : {std::optional<QString>(), std::optional<QString>(before.geoip)}) {
        fake.answer = answer;
        corvanta::test::runTask(state.editGeoXUrl());
    }
    // The default offered is the built-in address, whatever is stored at the time.
    EXPECT_EQ(fake.offeredDefault, core::GeoXUrl{}.geoip);
    fake.answer = QStringLiteral("mirror.example.org/geoip.dat");
    corvanta::test::runTask(state.editGeoXUrl());
    // The count covers all three edits so far, so it also shows that the two rounds above told the
    // user nothing. The address without a scheme is what gets the message.
    ASSERT_EQ(fake.told.size(), 1u);
    EXPECT_EQ(fake.told[0], std::make_pair(QStringLiteral("GEOIP"), QStringLiteral("Invalid url")));
    EXPECT_EQ(c.read(storage::patchClashConfigProvider).geoXUrl, before);

    // The same state accepts a good address after a refused one, and only the geoip key of the
    // record changes.
    fake.answer = QStringLiteral("https://mirror.example.org/geoip.dat");
    corvanta::test::runTask(state.editGeoXUrl());
    const core::GeoXUrl after = c.read(storage::patchClashConfigProvider).geoXUrl;
    EXPECT_EQ(after.geoip, *fake.answer);
    EXPECT_EQ(after.geosite, before.geosite) << "only the item's key";
}

TEST(GeoEdit, TheDialogOffersResetOnlyForAnotherAddressAndRefusesAnEmptyField)
{
    test::ViewsWindow window;
    const QString fallback = core::GeoXUrl{}.geoip;
    // The two last arguments are the current address and the default. They are equal here, which
    // is what leaves the reset button out.
    auto same = widgets::test::watch(showGeoUrlDialog(window.nav, QStringLiteral("GEOIP"), fallback, fallback));
    window.settle();
    auto* dialog = window.topDialog<GeoUrlDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->resetButton()) << "the address is the default already";
    dialog->field()->setText(QString());
    dialog->submit();
    window.settle();
    EXPECT_FALSE(same->done) << "an empty field keeps the dialog open";
    // The trailing space is deliberate: it has to come back in the result unchanged.
    dialog->field()->setText(QStringLiteral("https://a.example/x.dat "));
    dialog->submit();
    window.settle();
    ASSERT_TRUE(same->done);
    EXPECT_EQ(same->value, std::optional<QString>(QStringLiteral("https://a.example/x.dat "))) << "not trimmed";

    auto other = widgets::test::watch(
        showGeoUrlDialog(window.nav, QStringLiteral("GEOIP"), QStringLiteral("https://m/x"), fallback));
    window.settle();
    // The pointer is fetched again, because the dialog it named before has finished and another
    // one is on top now.
    dialog = window.topDialog<GeoUrlDialog>();
    ASSERT_TRUE(dialog && dialog->resetButton());
    // One click on reset both closes the dialog and makes the default its result; no submit is
    // needed.
    dialog->resetButton()->click();
    window.settle();
    EXPECT_EQ(other->value, std::optional<QString>(fallback));
}

class GeoSyncTest : public corvanta::test::CoreFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first: home and clock, used below, are its members.
        CoreFixture::SetUp();
        // The stand-in touches the file at the real time: the page's clock
        // shows it too.
        clock.setWallClock(base::TimePoint(std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch())));
        QFile file(home + QStringLiteral("/GEOIP.dat"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // These three bytes are the "3B" that the first test expects in the file line.
        file.write("old");
        // The bytes must reach the file before its time is set. Written out later, on close, they
        // would move the modification time back to the present.
        file.flush();
        // 400 days is more than one year and less than two, so the page shows "1 years ago" until
        // the file is touched.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-400), QFileDevice::FileModificationTime));
    }

    // Starts the core with these answers to updateGeoData and shows the item.
    GeoDataListItem* showItem(const base::Json& answers)
    {
        // The answers are set before the core starts, so that it runs with them from its first
        // request.
        useScenario({{"methods", {{"updateGeoData", answers}}}});
        startCore();
        EXPECT_TRUE(corvanta::test::runTask(controller->initClash(1)));
        // The window is given the fixture's clock, so the page reckons file ages from the wall
        // time set in SetUp.
        window = std::make_unique<test::ViewsWindow>(QSize(680, 580), &clock);
        auto* item = window->open<GeoDataListItem>(
            [this] { return new GeoDataListItem(window->container, *controller, geoItems()[0]); });
        // The file line does not exist until the file has been read, so tests that use the
        // returned item can read its text at once.
        EXPECT_TRUE(corvanta::test::processEventsUntil([&] { return item->fileLine() != nullptr; }));
        return item;
    }

    void TearDown() override
    {
        // The item in the window holds a reference to the controller, so the window goes before
        // the base fixture takes its parts down.
        window.reset();
        CoreFixture::TearDown();
    }

    std::unique_ptr<test::ViewsWindow> window;
};

TEST_F(GeoSyncTest, AnEmptyAnswerReadsTheFileAgain)
{
    // The JSON null is the empty answer, which counts as success.
    GeoDataListItem* item = showItem(base::Json::array({nullptr}));
    EXPECT_EQ(item->fileLine()->text(), QStringLiteral("3B  \u00B7  1 years ago"));
    EXPECT_EQ(item->addressText()->text(), core::GeoXUrl{}.geoip);
    // Taken before the click, so that the wait below notices a new read and not the one made when
    // the page opened.
    const int requests = item->fileInfoRequests();
    item->syncChip()->click();
    // Checked with no turn of the event loop in between: the click itself sets the flag, and the
    // chip gives way to the ring at once.
    EXPECT_TRUE(item->state().syncing.value());
    EXPECT_TRUE(item->syncRing()) << "the ring in place of the chip";
    EXPECT_TRUE(corvanta::test::processEventsUntil([&] { return item->fileInfoRequests() > requests; }));
    EXPECT_FALSE(item->state().syncing.value());
    // The line may be absent while the file is read again, so the condition tests the pointer
    // before it reads the text.
    EXPECT_TRUE(corvanta::test::processEventsUntil(
        [&] { return item->fileLine() && item->fileLine()->text() == QStringLiteral("3B  \u00B7  Just now"); }))
        << "the stand-in rewrote the file";
    ASSERT_EQ(requestsFor("updateGeoData").size(), 1u);
    // Depth 2 is the window with the item's page on it. A dialog would make it 3, which is what
    // the two tests below wait for.
    EXPECT_EQ(window->nav->depth(), 2) << "no dialog";
}

TEST_F(GeoSyncTest, AnErrorAnswerReachesTheTipDialog)
{
    GeoDataListItem* item = showItem(base::Json::array({{{"data", "download failed"}}}));
    item->syncChip()->click();
    EXPECT_TRUE(corvanta::test::processEventsUntil([&] { return window->nav->depth() == 3; }));
    window->settle();
    EXPECT_FALSE(item->state().syncing.value());
    // The failure goes to the log as a warning as well as to the dialog.
    EXPECT_TRUE(logged(base::LogLevel::warning, QStringLiteral("download failed")));
    auto* dialog = window->nav->top()->widget();
    ASSERT_TRUE(dialog);
    bool shown = false;
    for (auto* label : dialog->findChildren<QLabel*>())
        shown = shown || label->text() == QStringLiteral("download failed");
    EXPECT_TRUE(shown);
}

TEST_F(GeoSyncTest, NoAnswerIsAnErrorNotASuccess)
{
    // The dialog says it in the user's language.
    const corvanta::test::ScopedLocale korean(QStringLiteral("ko"));
    GeoDataListItem* item = showItem(base::Json::array({{{"reply", false}}}));
    item->syncChip()->click();
    // The request has to be on its way before the clock is moved. Otherwise the time would pass
    // before there was a call waiting for its answer.
    EXPECT_TRUE(corvanta::test::processEventsUntil([&] { return !requestsFor("updateGeoData").empty(); }));
    roundTrip();
    // Virtual time, so nobody waits three minutes: it carries the unanswered call past its time
    // limit, which then ends the sync like any other error.
    window->clock.advance(180s);
    EXPECT_TRUE(corvanta::test::processEventsUntil([&] { return window->nav->depth() == 3; }));
    EXPECT_FALSE(item->state().syncing.value());
    bool shown = false;
    for (auto* label : window->nav->top()->widget()->findChildren<QLabel*>())
        shown = shown || label->text() == QStringLiteral("코어가 응답하지 않았습니다");
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace corvanta::views
