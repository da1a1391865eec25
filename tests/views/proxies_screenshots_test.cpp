// The node card, the node sheet with each card type and the group picker in
// both themes at the two window sizes: artefacts to look at, not compared.

#include <QDir>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "storage/profile_operations.h"
#include "support/screenshot_support.h"
#include "views/home/node_card.h"
#include "views/proxies/proxies_view.h"
#include "views/proxies_fixture.h"
#include "widgets/page_route.h"
#include "widgets/theme.h"
#include "widgets/theme_scope.h"

namespace corvanta::views {
namespace {

using test::group;
using test::proxy;
using GT = core::GroupType;

// Real subscriptions name their nodes with regional-indicator flags.
const std::vector<const char*> plainNames{"HK 01 Premium", "HK 02", "JP 01 Tokyo", "JP 02 Osaka", "SG 01", "US 01 Los Angeles",
                                          "US 02", "TW 01", "KR 01 Seoul", "DE 01 Frankfurt", "UK 01 London", "AU 01"};
// Twelve names in the same order as the plain ones. fillGroups picks the selected nodes by index,
// up to 4, and its table of delays has twelve entries, so a longer list would need a longer table.
const std::vector<const char*> flagNames{"🇭🇰 香港 01 Premium", "🇭🇰 香港 02", "🇯🇵 日本 01 东京", "🇯🇵 日本 02 大阪",
                                         "🇸🇬 新加坡 01", "🇺🇸 美国 01 洛杉矶", "🇺🇸 美国 02", "🇹🇼 台湾 01",
                                         "🇰🇷 韩国 01 首尔", "🇩🇪 德国 01", "🇬🇧 英国 01 伦敦", "🇦🇺 澳大利亚 01"};

// Fills the state with groups, a selection and delays. A profile must be current already, because
// the selection is stored in it; openScene sees to that.
void fillGroups(test::ProxiesState& s, int groupCount, const std::vector<const char*>& names = plainNames)
{
    std::vector<core::Proxy> nodes;
    for (const char* n : names)
        nodes.push_back(proxy(n, "Shadowsocks"));
    std::vector<core::Group> groups;
    // The first group lists the Auto group and DIRECT ahead of the nodes, so the pictures show a
    // group and a built-in entry among the cards.
    std::vector<core::Proxy> top = {proxy("Auto", "URLTest"), proxy("DIRECT", "Direct")};
    top.insert(top.end(), nodes.begin(), nodes.end());
    groups.push_back(group("Proxy", GT::Selector, top, QString::fromUtf8(names[2])));
    auto autoGroup = group("Auto", GT::URLTest, nodes, QString::fromUtf8(names[1]));
    groups.push_back(autoGroup);
    const char* extra[] = {"Streaming", "Telegram", "Games", "Apple", "Microsoft", "Final", "Ads", "Others"};
    // Adds groupCount - 1 groups after the two fixed ones, eight at most: 3 adds Streaming and
    // Telegram, 9 adds the whole list.
    for (int i = 0; i < groupCount - 1 && i < 8; ++i)
        groups.push_back(group(extra[i], GT::Selector, nodes, QString::fromUtf8(names[4])));
    s.setGroups(groups);
    storage::updateCurrentProfileSelection(*s.state, QStringLiteral("Proxy"), QString::fromUtf8(names[2]));
    const QString url = s.state->read(storage::appSettingProvider).testUrl;
    const int values[] = {96, 170, 240, 400, -1, 520, 130, 0, 60, 310, -1, 88};
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (i % 5 == 4)
            continue;  // never tested
        // Delays are stored by node name and test address, so the address comes from the same
        // setting the app uses. Indexes 4 and 9 are skipped and have no entry at all, unlike index
        // 7, whose 0 means a test is running.
        s.state->notifier(storage::delayDataSourceProvider).updateDelay({nodes[i].name, url, values[i]});
    }
}

// The page owns the card, so the returned pointer is good only while that page is open. It is set
// when the route builds its page, which has happened by the end of settle().
NodeCard* openCardPage(test::ProxiesState& s)
{
    NodeCard* card = nullptr;
    base::detach(s.window.nav->push<int>(new widgets::PageRoute(
        [&] {
            auto* page = new QWidget;
            auto* column = new QVBoxLayout(page);
            column->setContentsMargins(16, 16, 16, 16);
            card = new NodeCard(*s.state, page);
            column->addWidget(card);
            column->addStretch();
            return page;
        },
        widgets::PageTransition::fade)));
    s.settle();
    return card;
}

// The scene's name decides everything: the account, the names, the card type and how far the sheet
// is opened.
void openScene(const QString& name, test::ProxiesState& s)
{
    s.useProfile(1, QStringLiteral("Proxy"));
    if (name == QStringLiteral("node-card-invalid")) {
        s.setAccount(false, QStringLiteral("Your subscription package has expired, please renew after use"));
        openCardPage(s);
        // An invalid account needs no groups, so this scene stops before they are filled.
        return;
    }
    s.setAccount(true);
    fillGroups(s, name == QStringLiteral("group-picker") ? 9 : 3,
               name == QStringLiteral("node-sheet-flags") ? flagNames : plainNames);
    if (name.startsWith(QStringLiteral("node-sheet-"))) {
        // Chosen by the end of the name: node-sheet-flags uses the expanded card to show the long
        // names, and node-sheet-min falls through to the last case.
        const core::ProxyCardType type = name.endsWith(QStringLiteral("expand"))   ? core::ProxyCardType::expand
                                         : name.endsWith(QStringLiteral("shrink")) ? core::ProxyCardType::shrink
                                         : name.endsWith(QStringLiteral("flags"))  ? core::ProxyCardType::expand
                                                                                   : core::ProxyCardType::min;
        // Set before the card page opens, so the sheet is laid out with this type from the start.
        s.state->update(storage::proxiesStyleSettingProvider, [type](core::ProxiesStyleProps p) {
            p.cardType = type;
            return p;
        });
    }
    NodeCard* card = openCardPage(s);
    if (name == QStringLiteral("node-card-valid"))
        return;
    card->showNodeSelection();
    s.settle();
    s.settle();
    if (name == QStringLiteral("node-card-testing")) {
        // The sheet's notifiers are there once the sheet is open. They are set by hand and no test
        // runs, so the picture cannot change before it is taken.
        auto sheet = card->sheetNotifiers();
        sheet->isTesting.set(true);
        sheet->status.set(NodeSheetStatus{QStringLiteral("Testing node latency..."), NodeSheetStatus::inProgress});
    } else if (name == QStringLiteral("group-picker")) {
        card->tabsView()->showProxyGroupPicker();
    }
    s.settle();
    s.settle();
}

// Without a colour emoji font a flag draws as two empty boxes (glyph 0).
TEST(NodeNames, FlagsHaveGlyphsInTheKitsFont)
{
    for (const char* name : flagNames) {
        // A text layout picks fallback fonts as real drawing does, so the flags are looked up in
        // the font they would be shown with.
        QTextLayout layout(QString::fromUtf8(name), widgets::TextTheme{}.bodyMedium.font());
        layout.beginLayout();
        // A line without a set width takes the whole text, so one line covers every character of
        // the name.
        layout.createLine();
        layout.endLayout();
        // There is one run or more for each font used, and the message names the font that lacks
        // the glyph.
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (quint32 glyph : run.glyphIndexes())
                EXPECT_NE(glyph, 0u) << name << " in " << run.rawFont().familyName().toStdString();
        }
    }
}

TEST(Screenshots, ProxiesAndNodeCard)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const QStringList names{"node-card-valid", "node-card-invalid", "node-card-testing", "node-sheet-expand",
                            "node-sheet-shrink", "node-sheet-min", "node-sheet-flags", "group-picker"};
    for (const QString& name : names) {
        // Eight scenes, two sizes and two themes give 32 pictures.
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                // A new state and window for each picture, so an open sheet or a chosen card type
                // never shows up in the next one.
                test::ProxiesState s(size);
                auto* scope = new widgets::ThemeScope(s.window.host);
                // The theme is set before the scene opens, so its widgets are built with the right
                // colours.
                scope->setMode(mode);
                openScene(name, s);
                const QString file = corvanta::test::screenshotFile(dir, name, mode, size);
                // Fails only when the picture cannot be written; what it shows is left to the eye.
                EXPECT_TRUE(s.window.host->grab().save(file)) << file.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace corvanta::views
