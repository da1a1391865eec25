// Every page follows a language change while it is shown: the signed-in home
// over the demo panel with the application's own pages, every navigation
// entry and every page the account centre and the tools page open, kept on
// the stack. After a switch no text of the old language's catalogue that
// the new one says differently may still be drawn.

#include <set>

#include <QScrollArea>
#include <QTabBar>
#include <gtest/gtest.h>

#include "account/sign_in_fixture.h"
#include "base/enum_traits.h"
#include "commerce/account_centre/account_center_view.h"
#include "commerce/account_centre/account_centre_slots.h"
#include "commerce/account_centre/account_tiles.h"
#include "composition/pages.h"
#include "l10n/message_lookup.h"
#include "l10n/message_table.h"
#include "storage/config_providers.h"
#include "support/drawn_texts.h"
#include "support/fake_url_opener.h"
#include "views/home/dashboard_slots.h"
#include "views/home/notice_center_opener.h"
#include "views/home/subscription_plan_opener.h"
#include "views/proxies/proxies_view.h"
#include "views/tools/tools_view.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/setting_tile.h"
#include "window/application.h"

namespace corvanta::account {
namespace {

using namespace std::chrono_literals;

// A locale's fixed texts by key index (templates with arguments are left
// out: their drawn form cannot be told from the catalogue), English where
// the table has no entry, as the lookup does.
struct LocaleCatalogue {
    QString name;
    std::vector<std::optional<QString>> texts;
    std::set<QString> all;
};

LocaleCatalogue localeCatalogue(const QString& name)
{
    LocaleCatalogue out{name, {}, {}};
    const l10n::MessageTable* table = l10n::findMessageTable(name);
    const l10n::MessageTable& english = l10n::englishMessageTable();
    for (int i = 0; i < int(l10n::messageKeys().size()); ++i) {
        const l10n::MessageTable& t = table && table->hasEntry(i) ? *table : english;
        std::optional<QString> text = t.argumentCount(i) == 0 ? t.message(i) : std::nullopt;
        if (text)
            out.all.insert(*text);
        out.texts.push_back(std::move(text));
    }
    return out;
}

// The texts that, once `to` is loaded, only a page still in `from` draws.
std::set<QString> staleAfterSwitch(const LocaleCatalogue& from, const LocaleCatalogue& to)
{
    std::set<QString> out;
    for (std::size_t i = 0; i < from.texts.size(); ++i) {
        const std::optional<QString>& old = from.texts[i];
        if (old && old->size() >= 3 && old != to.texts[i] && !to.all.contains(*old))
            out.insert(*old);
    }
    return out;
}

// The page's class, the first of its own below the kit's wrappers.
QString pageClassName(QWidget* page)
{
    QList<QWidget*> candidates{page};
    candidates += page->findChildren<QWidget*>();
    for (QWidget* w : candidates) {
        const QString name = QString::fromLatin1(w->metaObject()->className());
        if (name.startsWith(QLatin1String("corvanta::")) && !name.startsWith(QLatin1String("corvanta::widgets::"))
            && !name.startsWith(QLatin1String("corvanta::window::")))
            return name.mid(10);
    }
    return {};
}

// What the page shows: the lines it draws (a scroll area's whole content
// too), tool tips, window titles and tab texts of what is visible on it.
std::set<QString> shownTexts(QWidget* page)
{
    std::set<QString> out;
    const auto drawn = [&out](QWidget* w) {
        for (const QString& line : test::drawnTexts(w))
            out.insert(line.trimmed());
    };
    drawn(page);
    for (QScrollArea* area : page->findChildren<QScrollArea*>()) {
        if (area->widget() && area->isVisibleTo(page))
            drawn(area->widget());
    }
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page))
            continue;
        out.insert(w->toolTip());
        out.insert(w->windowTitle());
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                out.insert(tabs->tabText(i));
        }
    }
    return out;
}

struct ShownPage {
    QString name;
    QPointer<QWidget> widget;
};

class EveryPageLocale : public SignInToHome {
protected:
    void SetUp() override
    {
        SignInToHome::SetUp();
        // The pages ask the process's panel service, so it signs in, with
        // this test's preferences.
        previousPreferences = initPanelApiService().preferences();
        initPanelApiService().setPreferences(prefs.get());
        // As the root widget binds it, before any page is built: its load
        // comes first of the listeners to the stored locale.
        localeOwner = std::make_unique<QObject>();
        state->bind(localeOwner.get(), storage::appSettingProvider,
                    [](const std::optional<core::AppSettingProps>& prev, const core::AppSettingProps& next) {
                        if (!prev || prev->locale != next.locale)
                            l10n::loadLocalizedMessages(window::applicationLocale(next.locale, {}));
                    });
        // The wide layout: the rail, and pages opened inside the entry's
        // page, so the others are kept while the dashboard is shown.
        host->resize(1200, 800);
        state->set(storage::viewSizeProvider, QSizeF(1200, 800));
        // The developer page and the logs entry are among the pages.
        state->notifier(storage::appSettingProvider).updateAppSettingState([](core::AppSettingProps p) {
            p.locale = QStringLiteral("en");
            p.developerMode = true;
            p.openLogs = true;
            return p;
        });
    }
    void registerPages() override { registerApplicationPages(); }
    PanelApiService& panelService() override { return initPanelApiService(); }
    void TearDown() override
    {
        localeOwner.reset();
        // What the composition filled besides the page registry.
        for (views::TopAreaCard card : {views::TopAreaCard::node, views::TopAreaCard::subscription})
            views::setTopAreaCard(card, {});
        for (core::DashboardWidget widget : base::enumValues<core::DashboardWidget>())
            views::registerFeatureCard(widget, {});
        installLatencyTester(nullptr);
        views::setNoticeCenterPage({});
        using commerce::AccountTile;
        for (AccountTile tile : {AccountTile::orders, AccountTile::trafficDetail, AccountTile::tickets,
                                 AccountTile::customerService, AccountTile::website, AccountTile::group})
            commerce::setAccountTileAction(tile, {});
        commerce::setToolsPageFactory({});
        commerce::setGiftCardFactory({});
        commerce::setPlanDetailOpener({});
        views::setPlanPageOpener({});
        test::runTask(initPanelApiService().clearAuthToken());
        initPanelApiService().setPreferences(previousPreferences);
        SignInToHome::TearDown();
        l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
    }

    // A few frames: what a page opens or loads from the panel has come in.
    void settle() { advanceUntil([] { return false; }, 50ms, 10); }

    // The page each entry of the navigation shows, then the registered
    // navigation pages that are no entry as pages of their own, then what
    // the account centre's tiles and the tools page's entries open.
    void openEveryPage()
    {
        const std::vector<core::NavigationItem> items = state->read(storage::currentNavigationItemsStateProvider).value;
        for (const core::NavigationItem& item : items) {
            window::switchToPage(*state, item.label);
            settle();
        }
        // Entries of any layout (the tools page opens the "More" ones).
        std::set<core::PageLabel> entries;
        for (const core::NavigationItem& item : state->read(storage::navigationItemsStateProvider).value) {
            if (!item.modes.empty())
                entries.insert(item.label);
        }
        auto* centre = frame->findChild<commerce::AccountCenterView*>();
        ASSERT_NE(centre, nullptr);
        for (core::PageLabel label : base::enumValues<core::PageLabel>()) {
            std::optional<core::WidgetFactory> page = window::navigationPage(label);
            if (entries.contains(label) || !page)
                continue;
            base::detach(widgets::Navigator::of(centre)->push<int>(
                new widgets::PageRoute([page] { return (*page)(nullptr); }, widgets::PageTransition::fade)));
            settle();
        }
        // The proxy groups, which open in the node card's sheet and are no entry.
        base::detach(widgets::Navigator::of(centre)->push<int>(new widgets::PageRoute(
            [this] { return new views::ProxiesView(*state); }, widgets::PageTransition::fade)));
        settle();
        ASSERT_TRUE(advanceUntil([&] { return !centre->tiles().empty(); }));
        QStringList keys;
        for (commerce::AccountTileButton* tile : centre->tiles())
            keys << tile->objectName();
        for (const QString& key : keys) {
            // The tiles are rebuilt when a badge changes: found again each time.
            if (commerce::AccountTileButton* tile = centre->tile(key))
                tile->click();
            settle();
        }
        // Home again: the dashboard is built while shown, the other entries are kept.
        window::switchToPage(*state, items.front().label);
        settle();
        views::ToolsView* tools = nullptr;
        for (const ShownPage& p : shownPages()) {
            if (!tools)
                tools = p.widget->findChild<views::ToolsView*>();
        }
        ASSERT_NE(tools, nullptr) << "the tools tile opened no tools page";
        QStringList titles;
        for (widgets::SettingTile* tile : tools->findChildren<widgets::SettingTile*>()) {
            if (!qobject_cast<views::LanguageTile*>(tile->parentWidget()))
                titles << tile->title();
        }
        for (const QString& title : titles) {
            for (widgets::SettingTile* tile : tools->findChildren<widgets::SettingTile*>()) {
                if (tile->title() == title) {
                    tile->tap();
                    break;
                }
            }
            settle();
        }
    }

    // The navigation's pages and every page on a navigator, kept or on top.
    std::vector<ShownPage> shownPages() const
    {
        std::vector<ShownPage> pages;
        HomeShell* shell = frame->shell();
        const std::vector<core::NavigationItem> items = state->read(storage::currentNavigationItemsStateProvider).value;
        for (int i = 0; i < shell->pageCount() && i < int(items.size()); ++i) {
            QWidget* page = shell->pageAt(i);
            // The entry's page, without what was opened over it.
            if (auto* own = page->findChild<widgets::Navigator*>(QString(), Qt::FindDirectChildrenOnly);
                own && !own->routes().empty() && own->routes().front()->widget())
                page = own->routes().front()->widget();
            pages.push_back({base::enumNameText(items[std::size_t(i)].label) + QStringLiteral(" (")
                                 + pageClassName(page) + QStringLiteral(")"),
                             page});
        }
        QList<widgets::Navigator*> navigators{nav};
        navigators += nav->findChildren<widgets::Navigator*>();
        for (widgets::Navigator* n : navigators) {
            // An entry's own navigator starts with the entry's page, listed above.
            for (std::size_t i = n == nav ? 0 : 1; i < n->routes().size(); ++i) {
                widgets::Route* route = n->routes()[i];
                QWidget* page = route->widget();
                if (!page || qobject_cast<HomeFrame*>(page) || page->findChild<HomeFrame*>())
                    continue;
                QString name = pageClassName(page);
                if (name.isEmpty())
                    continue;
                // Pages of one class told apart by their first line (the title, while in English).
                const std::vector<QString> lines = test::drawnTexts(page);
                if (!lines.empty())
                    name += QStringLiteral(" \"") + lines.front() + QLatin1Char('"');
                pages.push_back({route->name().isEmpty() ? name : route->name() + QLatin1Char(' ') + name, page});
            }
        }
        return pages;
    }

    // Stores the locale as the language tile does, and lets a frame pass.
    void chooseLanguage(const QString& name)
    {
        state->notifier(storage::appSettingProvider).updateAppSettingState([name](core::AppSettingProps p) {
            p.locale = name;
            return p;
        });
        advanceUntil([] { return false; }, 16ms, 2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // One line per page that shows any of stale (or is gone), e.g.
    //   ja: commerce::AccountCenterView: "Logout", "Redeem gift card"
    QString report(const std::vector<ShownPage>& pages, const QString& locale, const std::set<QString>& stale) const
    {
        QStringList lines;
        for (const ShownPage& page : pages) {
            if (!page.widget) {
                lines << locale + QStringLiteral(": ") + page.name + QStringLiteral(": closed by the change");
                continue;
            }
            QStringList found;
            for (const QString& text : shownTexts(page.widget)) {
                if (stale.contains(text))
                    found << QLatin1Char('"') + text + QLatin1Char('"');
            }
            if (!found.isEmpty())
                lines << locale + QStringLiteral(": ") + page.name + QStringLiteral(": ") + found.join(u", ");
        }
        return lines.join(u'\n');
    }

    std::unique_ptr<QObject> localeOwner;
    // The website and group tiles hand their links to the system.
    test::FakeUrlOpener links;
    storage::Preferences* previousPreferences = nullptr;
};

TEST_F(EveryPageLocale, EveryPageFollowsALanguageChangeWhileShown)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openEveryPage());
    const std::vector<ShownPage> pages = shownPages();
    const LocaleCatalogue en = localeCatalogue(QStringLiteral("en"));
    const LocaleCatalogue ja = localeCatalogue(QStringLiteral("ja"));
    const LocaleCatalogue ru = localeCatalogue(QStringLiteral("ru"));

    // The fixture sees every page's texts, and nothing is stale without a switch.
    QStringList blank;
    for (const ShownPage& page : pages) {
        if (test::drawnTexts(page.widget).empty())
            blank << page.name;
    }
    EXPECT_TRUE(blank.isEmpty()) << "pages drawing no text: " << blank.join(u", ").toStdString();
    EXPECT_EQ(report(pages, QStringLiteral("en"), staleAfterSwitch(en, en)), QString());

    const struct {
        const LocaleCatalogue& from;
        const LocaleCatalogue& to;
    } switches[] = {{en, ja}, {ja, en}, {en, ru}};
    for (const auto& s : switches) {
        chooseLanguage(s.to.name);
        ASSERT_EQ(l10n::activeLocaleName(), s.to.name);
        EXPECT_EQ(report(pages, s.to.name, staleAfterSwitch(s.from, s.to)), QString())
            << "from " << s.from.name.toStdString()
            << ". A text listed passed through a QString on its way to the screen: keep it an l10n::Text up to a "
               "kit widget, or follow it with widgets::onLocaleChange (app/widgets/locale_texts.h, app/l10n/text.h); "
               "never rebuild the page.";
    }
}

}  // namespace
}  // namespace corvanta::account
