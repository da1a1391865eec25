// The settings pages, the tools page, the developer page and the about
// page's tap detector, on a test container and the virtual clock.

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "base/record_json.h"
#include "l10n/localized_messages.h"
#include "l10n/message_loader.h"
#include "storage/config_providers.h"
#include "storage/navigation_state.h"
#include "storage/state_notifiers.h"
#include "support/drawn_texts.h"
#include "support/fake_clipboard.h"
#include "support/scoped_locale.h"
#include "views/settings/setting_tiles.h"
#include "views/settings/setting_validators.h"
#include "views/settings/settings_pages.h"
#include "views/tools/about_view.h"
#include "views/tools/developer_view.h"
#include "views/tools/tools_view.h"
#include "views/views_fixture.h"
#include "widgets/button.h"
#include "widgets/animated_size.h"
#include "widgets/animation_controller.h"
#include "widgets/dialogs.h"
#include "widgets/icon_button.h"
#include "widgets/page_scaffold.h"
#include "widgets/setting_tile.h"
#include "widgets/sheet_props.h"
#include "widgets/text_field.h"

namespace corvanta::views {
namespace {

using base::Json;

// The leaf paths where two JSON values differ.
void diffPaths(const Json& a, const Json& b, const std::string& at, std::vector<std::string>& out)
{
    // Goes a level down only where both sides are objects. A list or plain value is compared
    // whole, so a list with three changed elements is still one path. For {"a":{"b":1}} against
    // {"a":{"b":2}} the result is "/a/b".
    if (a.is_object() && b.is_object()) {
        // A key that b lacks is compared with null. A whole object missing there is therefore one
        // path, and a key that held null gives none.
        for (auto it = a.begin(); it != a.end(); ++it)
            diffPaths(it.value(), b.contains(it.key()) ? b.at(it.key()) : Json(), at + "/" + it.key(), out);
        // The loop above went through a's keys, so the keys found only in b are added here.
        for (auto it = b.begin(); it != b.end(); ++it)
            if (!a.contains(it.key()))
                out.push_back(at + "/" + it.key());
        return;
    }
    if (a != b)
        out.push_back(at);
}

// No test reaches the keyring through the controller's secret.
int secretReads = 0;
// Runs while the program's static objects are set up, so the replacement is in place before the
// first test. It returns a fixed text and counts how often it was asked.
const SecretSource realSecretSource = setExternalControllerSecretSource([]() -> QCoro::Task<QString> {
    ++secretReads;
    co_return QStringLiteral("Zx9secretZx9secretZx9secretZx9se");
});

// Holds the configuration nodes as the application's saving does, so they
// outlive a turn of the event loop.
base::rx::Subscription keepConfig(base::rx::Container& c)
{
    // The listener does nothing; being subscribed is the point. The caller has to hold the
    // returned subscription for as long as it relies on the stored configuration.
    return c.listen(storage::configProvider, [](const core::Config&) {});
}

Json configJson(base::rx::Container& c)
{
    return base::toJson(c.read(storage::configProvider));
}

// Picks the rows that end in a switch, in the order they were given. A row that is no FieldTile,
// or whose action is of another type, is passed over.
std::vector<FieldTile*> switchTilesOf(const std::vector<QWidget*>& rows)
{
    std::vector<FieldTile*> out;
    for (QWidget* w : rows)
        if (auto* f = qobject_cast<FieldTile*>(w); f && dynamic_cast<widgets::SwitchTileAction*>(f->tile()->action()))
            out.push_back(f);
    return out;
}

TEST(SettingsSwitches, EachWritesOnlyItsFieldAndRebuildsOnlyItsTile)
{
    test::ViewsWindow w;
    base::rx::Container& c = w.container;
    auto keep = keepConfig(c);
    // Two marks that no switch should touch. A switch that wrote the whole record back from an old
    // copy would lose them, and the checks inside the loop would show it.
    c.notifier(storage::appSettingProvider).updateAppSettingState([](core::AppSettingProps p) {
        p.testUrl = QStringLiteral("https://probe.example/204");
        p.dashboardWidgets = {core::DashboardWidget::intranetIp};
        return p;
    });
    std::vector<QWidget*> rows = applicationTiles(c);
    // The three groups come from functions of the same shape, so their addresses can be walked in
    // a loop. Together with the application tiles they make one list of rows.
    for (auto* part : {&basicConfigTiles, &networkTiles, &dnsTiles})
        for (QWidget* r : (*part)(c))
            rows.push_back(r);
    auto* holder = buildSettingsList(rows);
    const std::vector<FieldTile*> switches = switchTilesOf(rows);
    // 27 switches in all. The test stops if the number differs, since a switch missing from the
    // list would otherwise go unchecked without a word.
    ASSERT_EQ(switches.size(), 8u + 8u + 3u + 8u) << "application, basic, network, DNS with its override";
    for (FieldTile* t : switches) {
        const std::string name = t->tile()->title().toStdString();
        // Taken again for each switch, because every earlier tap has already raised the count of
        // the tile it hit.
        std::vector<int> before;
        for (FieldTile* o : switches)
            before.push_back(o->builds());
        const Json was = configJson(c);
        t->tile()->tap();
        std::vector<std::string> changed;
        diffPaths(was, configJson(c), "", changed);
        // One tap may change one leaf of the whole configuration, not merely one record. A second
        // path would mean that the switch writes a neighbour's field too.
        ASSERT_EQ(changed.size(), 1u) << name;
        EXPECT_EQ(c.read(storage::appSettingProvider).testUrl, QStringLiteral("https://probe.example/204")) << name;
        EXPECT_EQ(c.read(storage::appSettingProvider).dashboardWidgets.size(), 1u) << name;
        // The tapped tile must have been built once more and the others not at all. There is no
        // turn of the event loop between the tap and this check, so the rebuild has to happen
        // within the tap.
        for (std::size_t i = 0; i < switches.size(); ++i)
            EXPECT_EQ(switches[i]->builds(), before[i] + (switches[i] == t ? 1 : 0)) << name << " rebuilt "
                                                                                      << switches[i]->tile()->title().toStdString();
    }
    // The list was made without a parent, so the test deletes it, and does so while the container
    // its tiles listen to is still there.
    delete holder;
}

TEST(SettingsSwitches, TheEnumerationSwitchesWriteTheirTwoValues)
{
    test::ViewsWindow w;
    base::rx::Container& c = w.container;
    auto keep = keepConfig(c);
    const l10n::LocalizedMessages m;
    const std::vector<QWidget*> rows = basicConfigTiles(c);
    auto* holder = buildSettingsList(rows);
    // Finds a switch by its title in the current language; null if there is none, which the loop
    // below treats as a failure.
    auto tileNamed = [&](const QString& title) -> FieldTile* {
        for (FieldTile* t : switchTilesOf(rows))
            if (t->tile()->title() == title)
                return t;
        return nullptr;
    };
    // The title finds the tile, value reads the field as its name text, and on and off are the two
    // names the switch may store.
    struct Case {
        QString title;
        std::function<QString(const core::ClashConfig&)> value;
        QString on, off;
    };
    const Case cases[] = {
        {m.findProcessMode(), [](const core::ClashConfig& k) { return base::enumNameText(k.findProcessMode); },
         "always", "off"},
        {m.geodataLoader(), [](const core::ClashConfig& k) { return base::enumNameText(k.geodataLoader); },
         "memconservative", "standard"},
        {m.externalController(),
         [](const core::ClashConfig& k) { return base::enumNameText(k.externalController); }, "open", "close"},
    };
    for (const Case& cs : cases) {
        FieldTile* t = tileNamed(cs.title);
        ASSERT_NE(t, nullptr) << cs.title.toStdString();
        // The starting value is read, not assumed, so the case holds whichever of the two is the
        // default. The first tap has to give the other one and the second has to lead back.
        const bool wasOn = cs.value(c.read(storage::patchClashConfigProvider)) == cs.on;
        t->tile()->tap();
        EXPECT_EQ(cs.value(c.read(storage::patchClashConfigProvider)), wasOn ? cs.off : cs.on);
        t->tile()->tap();
        EXPECT_EQ(cs.value(c.read(storage::patchClashConfigProvider)), wasOn ? cs.on : cs.off);
    }
    delete holder;
}

TEST(SettingsSwitches, TheExternalControllerMakesItsSecretWhenSwitchedOnAndCopiesIt)
{
    test::ViewsWindow w;
    base::rx::Container& c = w.container;
    auto keep = keepConfig(c);
    corvanta::test::FakeClipboard clipboard;
    const std::vector<QWidget*> rows = basicConfigTiles(c);
    auto* holder = buildSettingsList(rows);
    FieldTile* tile = nullptr;
    for (FieldTile* t : switchTilesOf(rows))
        if (t->tile()->title() == l10n::LocalizedMessages().externalController())
            tile = t;
    ASSERT_NE(tile, nullptr);
    // Looked up anew at each use, since the button comes and goes with the switch and an old
    // pointer may no longer be good.
    auto copyButton = [&] { return tile->tile()->findChild<widgets::IconButton*>(QStringLiteral("copySecret")); };
    // The steps below count on starting from the closed state; a tap from the open one would
    // reverse them all.
    ASSERT_EQ(c.read(storage::patchClashConfigProvider).externalController, core::ExternalControllerStatus::close);
    EXPECT_EQ(copyButton(), nullptr) << "nothing to copy while closed";
    // The counter is shared by the whole program, so reads made by earlier tests are cleared
    // first.
    secretReads = 0;
    tile->tile()->tap();
    w.settle();
    EXPECT_EQ(secretReads, 1) << "made (or read) at the switch-on";
    ASSERT_NE(copyButton(), nullptr);
    // Copying asks the source again instead of keeping the secret in the button, which brings the
    // count to 2.
    QTest::mouseClick(copyButton(), Qt::LeftButton);
    w.settle();
    EXPECT_EQ(clipboard.texts, QStringList{QStringLiteral("Zx9secretZx9secretZx9secretZx9se")});
    tile->tile()->tap();
    w.settle();
    EXPECT_EQ(copyButton(), nullptr);
    // One read for the switch-on and one for the copy. A third would mean that closing had asked
    // as well.
    EXPECT_EQ(secretReads, 2) << "switching off asks for nothing";
    delete holder;
}

TEST(SettingsValidators, KeepAliveTestUrlAndPorts)
{
    const l10n::LocalizedMessages m;
    // An empty text gets its own message ahead of the one for a text that is no number. There is
    // no range check here: 0 and -3 both pass.
    const std::pair<QString, std::optional<QString>> keepAlive[] = {
        {"45s", m.numberTip(m.interval())}, {"", m.emptyTip(m.interval())}, {"0", std::nullopt}, {"-3", std::nullopt}};
    for (const auto& [text, error] : keepAlive)
        EXPECT_EQ(keepAliveError(text), error) << text.toStdString();
    const std::pair<QString, std::optional<QString>> urls[] = {
        {"HTTP://x", m.urlTip(m.testUrl())}, {"ftp://x", std::nullopt}, {"https://x", std::nullopt}};
    for (const auto& [text, error] : urls)
        EXPECT_EQ(testUrlError(text), error) << text.toStdString();

    // Holds the texts of all five fields and the index of the one being asked about, because a
    // conflict depends on the other fields too.
    struct Case {
        PortTexts texts;
        int field;
        std::optional<QString> error;
    };
    const QString mixed = m.mixedPort();
    // The mixed port must lie from 1024 to 49151, and 0 is refused for it, while several zeros in
    // the other fields do not conflict. Ports are compared as numbers with outer spaces dropped,
    // so "07890" and " 7890 " both clash with "7890", and the clash is reported for either field.
    // Twenty digits, too many for an integer, get the range message and not the one for a text
    // that is no number.
    const Case ports[] = {
        {{"1023", "0", "0", "0", "0"}, 0, m.portTip(mixed)},
        {{"1024", "0", "0", "0", "0"}, 0, std::nullopt},
        {{"49151", "0", "0", "0", "0"}, 0, std::nullopt},
        {{"49152", "0", "0", "0", "0"}, 0, m.portTip(mixed)},
        {{"0", "0", "0", "0", "0"}, 0, m.portTip(mixed)},
        {{"7892", "0", "0", "0", "0"}, 2, std::nullopt},  // several zeros at once
        {{"7890", "0", "07890", "0", "0"}, 0, m.portConflictTip()},
        {{"7890", "0", "07890", "0", "0"}, 2, m.portConflictTip()},
        {{"7890", "0", " 7890 ", "0", "0"}, 0, m.portConflictTip()},
        {{"99999999999999999999", "0", "0", "0", "0"}, 0, m.portTip(mixed)},
        {{"7890", "x", "0", "0", "0"}, 1, m.numberTip(m.port())},
        {{"", "0", "0", "0", "0"}, 0, m.emptyTip(mixed)},
    };
    for (const Case& cs : ports)
        EXPECT_EQ(portError(cs.texts, cs.field), cs.error) << cs.texts[0].toStdString() << " field " << cs.field;
}

TEST(SettingsTiles, KeepAliveOffersResetOnlyAwayFromThirty)
{
    // 30 is the default, for which there is nothing to reset; 45 is any other value. Each round
    // has its own window and container.
    for (int stored : {30, 45}) {
        test::ViewsWindow w;
        auto keep = keepConfig(w.container);
        w.container.notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([stored](core::ClashConfig k) {
            k.keepAliveInterval = stored;
            return k;
        });
        auto* page = w.open<QWidget>([&w] { return newBasicConfigView(w.container); });
        // The keep-alive tile is taken by position, as the first FieldTile of the page. Another
        // tile placed ahead of it would break this test and the next one.
        auto* tile = qobject_cast<FieldTile*>(page->findChildren<FieldTile*>().front());
        tile->tile()->tap();
        w.settle();
        auto* dialog = w.topDialog<widgets::TextInputDialog>();
        ASSERT_NE(dialog, nullptr);
        // A button that does not exist and one that exists but is hidden both count as not
        // offered.
        EXPECT_EQ(dialog->resetButton() != nullptr && dialog->resetButton()->isVisible(), stored != 30) << stored;
        if (stored != 30) {
            // The click alone stores the default; the dialog is not submitted.
            dialog->resetButton()->click();
            w.settle();
            EXPECT_EQ(w.container.read(storage::patchClashConfigProvider).keepAliveInterval, 30);
        }
    }
}

// A page built in English and shown while the language changes: its tiles,
// the formed keep-alive subtitle and a dialog opened afterwards are in the
// new language.
TEST(SettingsTiles, ABasicConfigurationPageFollowsALanguageChangeWhileShown)
{
    test::ViewsWindow w;
    auto keep = keepConfig(w.container);
    w.container.notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([](core::ClashConfig k) {
        k.keepAliveInterval = 45;
        return k;
    });
    auto* page = w.open<QWidget>([&w] { return newBasicConfigView(w.container); });
    // Reads the loaded texts when it is asked, so after the switch below the expected strings are
    // Japanese too.
    const l10n::LocalizedMessages m;
    // Created after the page, since the test is about widgets already built in the earlier
    // language.
    const corvanta::test::ScopedLocale japanese(QStringLiteral("ja"));
    // Makes sure the language really changed. Without it, a page that stayed English could be
    // compared with English texts and pass.
    ASSERT_NE(m.seconds(), QStringLiteral("Seconds"));
    w.settle();
    QStringList shown;
    for (const QLabel* label : page->findChildren<QLabel*>())
        shown << label->text();
    // The third text is formed from the stored number and the translated unit. It shows that
    // composed subtitles are made again too, not only the fixed ones.
    for (const QString& text : {QString(m.basicConfig()), QString(m.keepAliveIntervalDesc()),
                                QStringLiteral("45 ") + m.seconds(), QString(m.allowLan()), QString(m.allowLanDesc())})
        EXPECT_TRUE(shown.contains(text)) << text.toStdString();

    page->findChildren<FieldTile*>().front()->tile()->tap();
    w.settle();
    auto* dialog = w.topDialog<widgets::TextInputDialog>();
    ASSERT_NE(dialog, nullptr);
    // Japanese is drawn in runs of one script each: compared without spaces.
    QString drawn;
    for (const QString& run : corvanta::test::drawnTexts(dialog))
        drawn += run;
    drawn.remove(u' ');
    EXPECT_TRUE(drawn.contains(QString(m.keepAliveIntervalDesc()).remove(u' '))) << drawn.toStdString();
    EXPECT_TRUE(drawn.contains(m.seconds())) << drawn.toStdString();
}

class PortsDialogTest : public ::testing::Test {
protected:
    // The dialog's task is left running, since it does not finish while the dialog is open; one
    // settle brings the dialog to the top.
    PortsDialog* open()
    {
        base::detach(openPortsDialog(w.nav, w.container));
        w.settle();
        return w.topDialog<PortsDialog>();
    }
    widgets::Button* buttonNamed(const QString& text)
    {
        // Searches only the topmost entry, so with a confirmation over the ports dialog it finds
        // the confirmation's buttons.
        for (auto* b : w.nav->top()->widget()->findChildren<widgets::Button*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // Read again at each call, so that a check sees what is stored at that moment.
    core::ClashConfig patch() { return w.container.read(storage::patchClashConfigProvider); }
    test::ViewsWindow w;
    // Declared after the window because its initialiser uses the container. It is also destroyed
    // first, while the container still exists.
    base::rx::Subscription keep = keepConfig(w.container);
};

TEST_F(PortsDialogTest, ResetCancelledStaysConfirmedWritesDefaultsAndCloses)
{
    // Both ports start away from their defaults, so a reset that wrote nothing would be noticed.
    w.container.notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([](core::ClashConfig k) {
        k.mixedPort = 8000;
        k.socksPort = 8001;
        return k;
    });
    const l10n::LocalizedMessages m;
    PortsDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // Left running because reset waits for the answer to its confirmation, and the click that
    // gives this answer comes further down.
    base::detach(dialog->reset());
    w.settle();
    QTest::mouseClick(buttonNamed(m.cancel()), Qt::LeftButton);
    w.settle();
    // The same dialog is on top again, so cancelling closed the confirmation and nothing else.
    EXPECT_EQ(w.topDialog<PortsDialog>(), dialog);
    EXPECT_EQ(patch().mixedPort, 8000);

    base::detach(dialog->reset());
    w.settle();
    QTest::mouseClick(buttonNamed(m.confirm()), Qt::LeftButton);
    w.settle();
    // One confirmed reset closes both the confirmation and the ports dialog beneath it.
    EXPECT_EQ(w.topDialog<PortsDialog>(), nullptr);
    EXPECT_EQ(patch().mixedPort, 7892);
    EXPECT_EQ(patch().socksPort, 0);
}

TEST_F(PortsDialogTest, SubmitWritesTheDialogsTextsOverALaterChange)
{
    PortsDialog* dialog = open();
    dialog->field(0)->setText(QStringLiteral("7000"));
    // Stands for a change from elsewhere while the dialog is open. It touches one port the user
    // has edited and one the user has not.
    w.container.notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([](core::ClashConfig k) {
        k.mixedPort = 9000;
        k.redirPort = 9001;
        return k;
    });
    // Submitting writes the texts of the fields, not just the edited ones: the typed 7000 replaces
    // 9000, and the untouched "0" replaces 9001.
    ASSERT_TRUE(dialog->submit());
    w.settle();
    EXPECT_EQ(patch().mixedPort, 7000);
    EXPECT_EQ(patch().redirPort, 0) << "the dialog's text, read when it opened";
}

TEST_F(PortsDialogTest, AHiddenInvalidFieldExpandsTheDialogAndNothingIsWritten)
{
    PortsDialog* dialog = open();
    // The fields are shown to type the bad text into one of them and then folded away again, so
    // that the error sits where the user cannot see it.
    dialog->setExpanded(true);
    dialog->field(2)->setText(QStringLiteral("abc"));
    dialog->setExpanded(false);
    dialog->field(0)->setText(QStringLiteral("7100"));
    // One field in error holds back the whole submit, so the valid 7100 is not stored either and
    // the mixed port keeps its default of 7892.
    EXPECT_FALSE(dialog->submit());
    EXPECT_TRUE(dialog->expanded());
    EXPECT_TRUE(dialog->field(2)->error().has_value());
    EXPECT_EQ(patch().mixedPort, 7892);
    EXPECT_EQ(w.topDialog<PortsDialog>(), dialog);
}

TEST_F(PortsDialogTest, TheFieldsBlockGrowsOver200ms)
{
    PortsDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // Turned off after the dialog has opened, so that the opening is already over and just the
    // growth of the block runs in time.
    widgets::AnimationController::setJumpToEnd(false);
    widgets::AnimatedSize* block = dialog->fieldsBlock();
    const int collapsed = block->shownHeight();
    dialog->setExpanded(true);
    EXPECT_EQ(block->controller()->duration(), std::chrono::milliseconds(200));
    // Nothing has moved the animation's time yet, so the first height must be the old one, with no
    // jump ahead.
    EXPECT_EQ(block->shownHeight(), collapsed) << "starts where it was";
    // The animation's time is set by hand, so the heights do not depend on how fast the test runs.
    block->controller()->setCurrentTime(100);
    const int halfway = block->shownHeight();
    EXPECT_GT(halfway, collapsed);
    block->controller()->setCurrentTime(200);
    const int expanded = block->shownHeight();
    EXPECT_GT(expanded, halfway);
    // At half the time more than half the way must be done. From 100 to 300, for instance, the
    // block would have to be above 200 by then.
    EXPECT_GT(halfway - collapsed, (expanded - collapsed) / 2) << "the curve is fast at first";
    dialog->setExpanded(false);
    // Folding uses the same controller for another 200 ms, so setting its end must give back
    // exactly the first height.
    block->controller()->setCurrentTime(200);
    EXPECT_EQ(block->shownHeight(), collapsed);
    // The setting is shared by all tests in the program, so it goes back to what the others count
    // on.
    widgets::AnimationController::setJumpToEnd(true);
}

TEST(DnsSettings, ModeIsStoredByItsCoreNameAndResetKeepsOverride)
{
    test::ViewsWindow w;
    base::rx::Container& c = w.container;
    auto keep = keepConfig(c);
    // The override lies outside the DNS record. It is turned on here so that the last check can
    // tell whether the reset leaves it alone.
    c.set(storage::overrideDnsProvider, true);
    // Changes a plain value, a nested one and a list, so that the reset has to restore the whole
    // record and not just its top level.
    c.notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([](core::ClashConfig k) {
        k.dns.enhancedMode = core::DnsMode::redirHost;
        k.dns.fallbackFilter.geoipCode = QStringLiteral("US");
        k.dns.nameserver = {};
        return k;
    });
    // The stored form uses the core's spelling with a hyphen, not the name of the enumerator.
    EXPECT_EQ(configJson(c)["patchClashConfig"]["dns"]["enhanced-mode"], "redir-host");
    base::detach(resetDnsSettings(w.nav, c));
    w.settle();
    for (auto* b : w.nav->top()->widget()->findChildren<widgets::Button*>())
        if (b->text() == l10n::LocalizedMessages().confirm())
            QTest::mouseClick(b, Qt::LeftButton);
    w.settle();
    // Compared as a whole with a new record, so a field added later is covered too.
    EXPECT_EQ(c.read(storage::patchClashConfigProvider).dns, core::Dns{});
    EXPECT_TRUE(c.read(storage::overrideDnsProvider));
}

TEST(HostsEditor, TheProtectedEntryIsHiddenAndWrittenBackUnchanged)
{
    base::OrderedMap<QString, QString> stored;
    stored.set(QStringLiteral("a.example"), QStringLiteral("10.0.0.1"));
    stored.set(QStringLiteral("_encrypted"), QStringLiteral("c2VjcmV0"));
    EXPECT_FALSE(editableHosts(stored).contains(QStringLiteral("_encrypted")));
    base::OrderedMap<QString, QString> edited;
    edited.set(QStringLiteral("b.example"), QStringLiteral("10.0.0.2"));
    // An edit that carries the protected key itself must not get through.
    edited.set(QStringLiteral("_encrypted"), QStringLiteral("forged"));
    // The edited entries replace the stored ones, except for the protected key, whose value comes
    // from the stored map. The result is b.example plus the old protected text, two entries, and
    // a.example is gone because the edit no longer had it.
    const auto merged = mergeHosts(stored, edited);
    EXPECT_EQ(merged.size(), 2u);
    EXPECT_EQ(*merged.find(QStringLiteral("_encrypted")), QStringLiteral("c2VjcmV0"));
    EXPECT_FALSE(merged.contains(QStringLiteral("a.example")));
}

// ---- the tools page ----

core::NavigationItem navItem(core::PageLabel label, std::optional<QString> description)
{
    return {.icon = 0xE8B8, .label = label, .description = description};
}

TEST(ToolsPage, MoreSectionHeaderAndDividersFollowTheItems)
{
    struct Case {
        std::vector<core::NavigationItem> items;
        bool header;
        int dividers;
    };
    // Dividers stand between tiles, so there is one fewer than there are tiles. With no items
    // there is neither a divider nor a header.
    const Case cases[] = {
        {{}, false, 0},
        {{navItem(core::PageLabel::resources, "resourcesDesc")}, true, 0},
        {{navItem(core::PageLabel::resources, "resourcesDesc"), navItem(core::PageLabel::logs, std::nullopt)}, true, 1},
    };
    for (const Case& cs : cases) {
        // The section's items come from the case and not from the configuration. The lambda takes
        // its own copy of them, since the container may ask for them later.
        base::rx::Container c{
            base::rx::overrideWith(storage::moreToolsSelectorStateProvider,
                                   [items = cs.items](base::rx::Ref&) { return core::MoreToolsSelectorState{items}; })};
        MoreToolsSection section(c);
        EXPECT_EQ(section.hasHeader(), cs.header) << cs.items.size();
        EXPECT_EQ(section.dividers(), cs.dividers) << cs.items.size();
        ASSERT_EQ(section.tiles().size(), cs.items.size());
        if (!cs.items.empty()) {
            EXPECT_EQ(section.tiles()[0]->title(), QStringLiteral("Resources"));
        }
        if (cs.items.size() == 2) {
            // An item without a description must have no subtitle at all, not an empty one.
            EXPECT_FALSE(section.tiles()[1]->subtitle().has_value());
        }
    }
}

TEST(ToolsPage, TheDeveloperEntryOnlyWhileDeveloperModeAndOtherSettingsDoNotRebuild)
{
    test::ViewsWindow w;
    auto keep = keepConfig(w.container);
    const l10n::LocalizedMessages m;
    auto* page = w.open<ToolsView>([&w] { return new ToolsView(w.container); });
    EXPECT_FALSE(page->entryTitles().contains(m.developerMode()));
    EXPECT_EQ(page->entryTitles().back(), m.about());
    const int builds = page->builds();
    w.container.notifier(storage::appSettingProvider).updateAppSettingState([](core::AppSettingProps p) {
        // A setting the page does not show, in the same record as developer mode. The build count
        // must stay as it was, so the page may not listen to the whole record.
        p.autoRun = !p.autoRun;
        return p;
    });
    EXPECT_EQ(page->builds(), builds);
    w.container.notifier(storage::appSettingProvider).updateAppSettingState([](core::AppSettingProps p) {
        p.developerMode = true;
        return p;
    });
    // Exactly one rebuild for the change, and it has happened by the time the update returns, with
    // no settle in between.
    EXPECT_EQ(page->builds(), builds + 1);
    const QStringList titles = page->entryTitles();
    ASSERT_GE(titles.size(), 2);
    // The developer entry goes in just before the last one, so "about" keeps its place at the end.
    EXPECT_EQ(titles[titles.size() - 2], m.developerMode());
}

TEST(ToolsPage, ALanguageChangeRetitlesThePage)
{
    test::ViewsWindow w;
    auto keep = keepConfig(w.container);
    auto* page = w.open<ToolsView>([&w] { return new ToolsView(w.container); });
    // Looks through the whole scaffold, so it finds the page's title as well as the texts in its
    // body.
    auto titled = [page](const QString& text) {
        for (const QLabel* label : page->scaffold()->findChildren<QLabel*>())
            if (label->text() == text)
                return true;
        return false;
    };
    EXPECT_TRUE(titled(QStringLiteral("Tools")));
    // What the application does when the language setting changes.
    l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("zh"), {}, QStringLiteral("CN")});
    chooseLanguage(w.container, l10n::Locale{QStringLiteral("zh"), {}, QStringLiteral("CN")});
    w.settle();
    EXPECT_TRUE(titled(l10n::LocalizedMessages().tools()));
    // Makes sure the loaded title differs from the English one, or the check above could pass on
    // an unchanged page.
    EXPECT_NE(l10n::LocalizedMessages().tools(), QStringLiteral("Tools"));
    // The loaded texts are shared by the whole program, so English is put back for the tests that
    // follow.
    l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
}

TEST(ToolsPage, LanguageChoiceStoresTheLocaleTextOrNone)
{
    base::rx::Container c;
    const auto options = languageOptions();
    // The first option carries no locale and stands for the default; the other seven are
    // languages.
    ASSERT_EQ(options.size(), 8u);
    EXPECT_FALSE(options.front().has_value());
    chooseLanguage(c, options.back());
    EXPECT_EQ(c.read(storage::appSettingProvider).locale, QStringLiteral("zh_TW"));
    // Choosing the first option clears the stored text instead of storing an empty one.
    chooseLanguage(c, options.front());
    EXPECT_EQ(c.read(storage::appSettingProvider).locale, std::nullopt);
    EXPECT_EQ(languageSubtitle(std::nullopt), l10n::LocalizedMessages().defaultText());
    // A stored locale that is not among the options is shown as its plain text, not as the
    // default.
    EXPECT_EQ(languageSubtitle(QStringLiteral("xx_YY")), QStringLiteral("xx_YY"));
    EXPECT_EQ(languageText(options[1]), QStringLiteral("English"));
}

// ---- the about page's detector, the developer page ----

TEST(MultiTapDetector, FiveQuickTapsInASeries)
{
    struct Case {
        // The first tap is made before the loop, so four gaps make five taps.
        std::vector<int> gapsMs;  // before each tap after the first
        int fired;
        int countAfter;
    };
    // The time limit applies to each gap, not to the series: four gaps of 400 ms add up to 1600
    // and still fire. A gap of 600 ms starts over with that tap as the first, hence the count of
    // 1. Ten quick taps fire twice, because the count returns to 0 after each fifth.
    const Case cases[] = {
        {{400, 400, 400, 400}, 1, 0},
        {{100, 100, 100, 600}, 0, 1},
        {{50, 50, 50, 50, 50, 50, 50, 50, 50}, 2, 0},
    };
    for (const Case& cs : cases) {
        corvanta::test::VirtualClock clock;
        int fired = 0;
        MultiTapDetector d(new QWidget, [&fired] { ++fired; });
        d.handleTap();
        for (int gap : cs.gapsMs) {
            clock.advance(std::chrono::milliseconds(gap));
            d.handleTap();
        }
        EXPECT_EQ(fired, cs.fired) << cs.gapsMs.size();
        EXPECT_EQ(d.tapCount(), cs.countAfter) << cs.gapsMs.size();
    }
}

TEST(DeveloperPage, TwoLogsTestsKeepTheNewestThousandInOrder)
{
    base::rx::Container c;
    // The limit of 1000 is set by the test, so that two runs of 500 fill the list exactly and a
    // third has to push one out.
    c.notifier(storage::logsProvider).setState(base::FixedList<core::Log>(1000));
    int published = 0;
    auto sub = c.listen(storage::logsProvider, [&published](const base::FixedList<core::Log>&) { ++published; });
    runLogsTest(c);
    // The 500 records are published together. One change per record would make an open page
    // rebuild 500 times.
    EXPECT_EQ(published, 1) << "one new list, so an open logs page shows the records";
    const auto first = c.read(storage::logsProvider).items();
    ASSERT_EQ(first.size(), 500u);
    EXPECT_TRUE(first.front().payload.startsWith(QStringLiteral("[0]")));
    EXPECT_TRUE(first.back().payload.startsWith(QStringLiteral("[499]")));
    EXPECT_EQ(first.front().logLevel, core::LogLevel::info);
    runLogsTest(c);
    runLogsTest(c);
    // Three runs make 1500 records, of which the newest 1000 stay. These are the second and third
    // runs, so the list again begins with a "[0]", that of the second run.
    const auto all = c.read(storage::logsProvider).items();
    ASSERT_EQ(all.size(), 1000u);
    EXPECT_TRUE(all.front().payload.startsWith(QStringLiteral("[0]")));
    EXPECT_EQ(all.front().payload, c.read(storage::logsProvider).items().front().payload);
    // The payloads differ between runs in more than their index, which is what lets this check
    // tell the second run's first record from that of the first.
    EXPECT_NE(all.front().payload, first.front().payload) << "the oldest run was trimmed";
}

TEST(DeveloperPage, ClearDataRunsOnlyWhenConfirmed)
{
    test::ViewsWindow w;
    const l10n::LocalizedMessages m;
    int cleared = 0;
    // The counter is not reset between the rounds. A final 1 therefore says that cancelling ran
    // nothing and confirming ran the action once.
    for (const QString& answer : {m.cancel(), m.confirm()}) {
        base::detach(handleClearData(w.nav, [&cleared]() -> QCoro::Task<> {
            ++cleared;
            co_return;
        }));
        w.settle();
        // The confirmation is the topmost entry, and its button is found by its text in the
        // current language.
        for (auto* b : w.nav->top()->widget()->findChildren<widgets::Button*>())
            if (b->text() == answer)
                QTest::mouseClick(b, Qt::LeftButton);
        w.settle();
    }
    EXPECT_EQ(cleared, 1);
}

// The account centre opens the tools page in a side sheet; its tiles open
// their pages over it.
TEST(ToolsPage, ATileInASideSheetOpensItsPageOverTheSheet)
{
    test::ViewsWindow w({1200, 800});
    auto keep = keepConfig(w.container);
    const l10n::LocalizedMessages m;
    base::detach(widgets::openAdaptivePage(
        w.nav, [&w](widgets::SheetType) -> QWidget* { return new ToolsView(w.container); }, 350));
    w.settle();
    // The sheet counts as an entry of the navigator like any page, so depth 2 is the home page
    // with the sheet over it.
    ASSERT_EQ(w.nav->depth(), 2);
    widgets::SettingTile* theme = nullptr;
    // Searches everything the navigator holds, since the tile sits inside the sheet and not on the
    // page below.
    for (auto* tile : w.nav->findChildren<widgets::SettingTile*>())
        if (tile->title() == m.theme())
            theme = tile;
    ASSERT_NE(theme, nullptr);
    QTest::mouseClick(theme, Qt::LeftButton, {}, theme->rect().center());
    w.settle();
    // The sheet is still counted: the theme page was put over it and did not take its place, which
    // would have left the depth at 2.
    EXPECT_EQ(w.nav->depth(), 3);
}

// The account centre's tools sheet scrolls only when its entries do not fit:
// they fit at both window sizes, a low window still scrolls to the last one.
TEST(ToolsPage, TheSheetShowsAScrollBarOnlyWhenItsEntriesDoNotFit)
{
    // The third size has the width of the first and differs in height alone, so the lack of room
    // is what makes the bar appear.
    for (const auto& [size, fits] : {std::pair{QSize(680, 580), true}, {QSize(1200, 800), true},
                                     {QSize(680, 360), false}}) {
        SCOPED_TRACE(size.height());
        test::ViewsWindow w(size);
        auto keep = keepConfig(w.container);
        base::detach(widgets::openAdaptivePage(
            w.nav, [&w](widgets::SheetType) -> QWidget* { return new ToolsView(w.container); }, 350));
        w.settle();
        auto* view = w.nav->findChild<ToolsView*>();
        ASSERT_NE(view, nullptr);
        auto* column = view->findChild<QScrollArea*>(QStringLiteral("settingsColumn"));
        ASSERT_NE(column, nullptr);
        // At the sheet's width the wrapped subtitles take fewer lines than at
        // the narrowest the column allows.
        const int needed = column->widget()->heightForWidth(column->viewport()->width());
        const int room = column->viewport()->height();
        // Checks the case's own assumption against the measured layout. If entries are added until
        // they no longer fit, the test stops here with both heights rather than at the scroll bar.
        ASSERT_EQ(needed <= room, fits) << needed << " in " << room;
        EXPECT_EQ(column->verticalScrollBar()->isVisible(), !fits);
        // The range is exactly what sticks out: 500 needed in a room of 300 would give 200, just
        // enough to bring the last entry into view.
        EXPECT_EQ(column->verticalScrollBar()->maximum(), fits ? 0 : needed - room);
    }
}

}  // namespace
}  // namespace corvanta::views
