/*
 * Builds the tools page from sections of tiles and refills them in place when the locale or
 * developerMode changes. The constructor sets up the lasting frame, a scaffold around one column,
 * and then subscribes; rebuild empties the column and fills it again in the current language. The
 * language tile and the "More" section hold subscriptions of their own and replace their tiles
 * themselves. Since rebuild reads the language tile right after constructing it, it relies on a
 * subscription delivering the current value at once.
 */
#include "views/tools/tools_view.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "core/enums.h"
#include "l10n/localized_messages.h"
#include "l10n/message_lookup.h"
#include "l10n/message_table.h"
#include "storage/config_providers.h"
#include "storage/navigation_state.h"
#include "views/settings/setting_tiles.h"
#include "views/settings/settings_pages.h"
#include "views/theme/theme_view.h"
#include "views/tools/about_view.h"
#include "views/tools/developer_view.h"
#include "widgets/page_scaffold.h"
#include "widgets/setting_tile.h"

namespace corvanta::views {

using namespace widgets;

namespace {

// A zero-height divider: it separates the entries without taking room.
QWidget* divider()
{
    auto* line = new QWidget;
    line->setFixedHeight(0);
    return line;
}

// The message of a key known only at run time; the key itself when the
// catalogue has none.
QString messageByKey(const QString& key)
{
    // The test is for presence, not for the number, so index 0 counts as found.
    if (const std::optional<int> index = l10n::messageKeyIndex(key))
        return l10n::messageText(*index);
    return key;
}

// What entryTile needs to make one tile. The page is a factory, not a widget, so describing an
// entry doesn't build its page.
struct Entry {
    core::IconCode icon;
    QString title;
    std::optional<QString> subtitle;
    std::function<QWidget*()> page;
    int maxWidth;
};

SettingTile* entryTile(const Entry& e)
{
    return new SettingTile({.title = e.title,
                            .subtitle = e.subtitle,
                            .leading = leadingIcon(e.icon),
                            .insets = QMargins(16, 0, 16, 0),
                            .action = std::make_unique<ListTileAction>(e.page, ListTileOptions{.maxWidth = e.maxWidth})});
}

}  // namespace

// ---- the language ----

std::vector<std::optional<l10n::Locale>> languageOptions()
{
    // The braces give a vector with one empty option, not an empty vector; two supported locales
    // would make three options.
    std::vector<std::optional<l10n::Locale>> out{std::nullopt};
    for (const l10n::Locale& l : l10n::supportedLocales())
        out.emplace_back(l);
    return out;
}

QString languageText(const std::optional<l10n::Locale>& option)
{
    if (!option)
        return l10n::LocalizedMessages().defaultText();
    // The locale's text form doubles as the message key, so a locale without a message shows that
    // text form.
    return messageByKey(option->toString());
}

// Looks up the stored text without parsing it, so a text that matches none of the supported
// locales is still shown, at worst as it stands.
QString languageSubtitle(const std::optional<QString>& stored)
{
    if (!stored)
        return l10n::LocalizedMessages().defaultText();
    return messageByKey(*stored);
}

void chooseLanguage(rx::Container& c, const std::optional<l10n::Locale>& option)
{
    // The default is stored as no text at all, which languageSubtitle reads back as the default.
    const std::optional<QString> text = option ? std::optional<QString>(option->toString()) : std::nullopt;
    c.notifier(storage::appSettingProvider).updateAppSettingState([text](core::AppSettingProps p) {
        p.locale = text;
        return p;
    });
}

LanguageTile::LanguageTile(rx::Container& c, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rx::Container* cp = &c;
    // The title, the subtitle and the selected option all depend on the locale, so the tile is
    // replaced as a whole. This widget and its layout stay, but a pointer got from tile() is good
    // only until the next change.
    c.bindSelect(this, storage::appSettingProvider, [](const core::AppSettingProps& p) { return p.locale; },
                 [this, layout, cp](const std::optional<QString>& locale) {
                     // The change can come from this tile's own options, so it must survive until
                     // their handler has returned.
                     if (tile_)
                         tile_->deleteLater();
                     using Option = std::optional<l10n::Locale>;
                     tile_ = new SettingTile(
                         {.title = l10n::LocalizedMessages().language(),
                          .subtitle = languageSubtitle(locale),
                          .leading = leadingIcon(0xF14F),
                          .insets = QMargins(16, 0, 16, 0),
                          .action = std::make_unique<OptionsTileAction<Option>>(
                              l10n::LocalizedMessages().language(), languageOptions(),
                              Option(l10n::parseLocale(locale)), languageText,
                              [cp](std::optional<Option> picked) {
                                  // There are two layers: an empty outer optional means nothing
                                  // was picked, an empty inner one means the default language.
                                  // Testing the outer one alone keeps the default selectable.
                                  if (picked)
                                      chooseLanguage(*cp, *picked);
                              })});
                     layout->addWidget(tile_);
                 });
}

// ---- the "More" section ----

MoreToolsSection::MoreToolsSection(rx::Container& c, QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // The section is emptied and filled anew for every state delivered; tiles are not matched with
    // earlier ones.
    c.bind(this, storage::moreToolsSelectorStateProvider, [this](const core::MoreToolsSelectorState& state) {
        // takeAt hands over the layout item but not its widget, so the two are deleted separately.
        while (QLayoutItem* item = layout_->takeAt(0)) {
            if (QWidget* w = item->widget())
                w->deleteLater();
            delete item;
        }
        tiles_.clear();
        dividers_ = 0;
        // The tiles and the divider count are already reset here, so leaving early on an empty
        // list keeps all three accessors in agreement.
        hasHeader_ = !state.navigationItems.empty();
        if (!hasHeader_)
            return;
        layout_->addWidget(new SectionHeader(l10n::LocalizedMessages().more()));
        const auto& items = state.navigationItems;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const core::NavigationItem& item = items[i];
            const QString key = base::enumNameText(item.label);
            // Copied, because the page factory is called after the reference to the state is gone.
            // An empty builder gives a blank widget instead of a failing call.
            core::PageFactory builder = item.builder;
            auto* tile = entryTile(
                {item.icon, messageByKey(key),
                 item.description ? std::optional<QString>(messageByKey(*item.description)) : std::nullopt,
                 [builder]() -> QWidget* { return builder ? builder(nullptr) : new QWidget; }, 400});
            layout_->addWidget(tile);
            tiles_.push_back(tile);
            // Dividers stand between tiles: three items get two, a single item gets none.
            if (i + 1 < items.size()) {
                layout_->addWidget(divider());
                ++dividers_;
            }
        }
    });
}

// ---- the page ----

ToolsView::ToolsView(rx::Container& c, QWidget* parent) : QWidget(parent), c_(c), body_(new QWidget)
{
    column_ = new QVBoxLayout(body_);
    column_->setContentsMargins(0, 0, 0, 20);
    column_->setSpacing(0);
    PageScaffoldOptions o;
    o.title = l10n::LocalizedMessages().tools();
    o.body = settingsColumn({body_});
    // The scroll area's floor is the column's least height, which the wrapped
    // subtitles give at their narrowest: the sheet would scroll although its
    // entries fit. The height at the sheet's own width is the floor instead.
    if (auto* area = qobject_cast<QScrollArea*>(o.body))
        area->widget()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The options are moved away here, so the body has to be adjusted before.
    scaffold_ = new PageScaffold(std::move(o));
    layout->addWidget(scaffold_);
    // The settings that decide what the page shows; the comparison tells whether a new selection
    // differs from the last.
    struct Watched {
        std::optional<QString> locale;
        bool developerMode;
        bool operator==(const Watched&) const = default;
    };
    // Subscribing comes last because rebuild uses the column and the scaffold, which must exist
    // when the first value arrives.
    c.bindSelect(this, storage::appSettingProvider,
                 [](const core::AppSettingProps& p) { return Watched{p.locale, p.developerMode}; },
                 [this](const Watched&) { rebuild(); });
}

void ToolsView::rebuild()
{
    // Picking a language leads here from a tile inside this column, so the old widgets are deleted
    // later and not under their running handler.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // These pointers lead to tiles now due for deletion, so they are dropped before anything can
    // read them.
    entries_.clear();
    ++builds_;
    const l10n::LocalizedMessages m;
    scaffold_->setTitle(m.tools());
    rx::Container* cp = &c_;
    more_ = new MoreToolsSection(c_);
    column_->addWidget(more_);

    auto* language = new LanguageTile(c_);
    std::vector<QWidget*> settings{language};
    // The column gets the wrapper, entries_ the tile inside it. A language change replaces that
    // inner tile, but it also runs rebuild, which renews the pointer.
    entries_.push_back(language->tile());
    // The factories run when an entry is opened, long after this function, so they capture the
    // container's pointer by value.
    const Entry settingEntries[] = {
        {0xE613, m.theme(), m.themeDesc(), [cp] { return new ThemeView(*cp); }, 350},
        {0xE21A, m.basicConfig(), m.basicConfigDesc(), [cp] { return newBasicConfigView(*cp); }, 400},
        {0xE116, m.advancedConfig(), m.advancedConfigDesc(), [cp] { return newConfigOverviewView(*cp); }, 400},
        {0xE57F, m.application(), m.applicationDesc(), [cp] { return newApplicationSettingsView(*cp); }, 400},
    };
    for (const Entry& e : settingEntries) {
        auto* tile = entryTile(e);
        settings.push_back(tile);
        entries_.push_back(tile);
    }
    std::vector<QWidget*> other;
    // A plain read is enough, as developerMode is part of the watched selection and a change runs
    // rebuild again. entries_ holds six tiles with the switch off and seven with it on.
    if (c_.read(storage::appSettingProvider).developerMode) {
        auto* tile = entryTile({0xE1C5, m.developerMode(), std::nullopt, [cp] { return new DeveloperView(*cp); }, 400});
        other.push_back(tile);
        entries_.push_back(tile);
    }
    auto* about = entryTile({0xE4F3, m.about(), std::nullopt, [cp] { return new AboutView(*cp); }, 350});
    other.push_back(about);
    entries_.push_back(about);

    for (QWidget* w : buildTileSection(settings, m.settings()))
        column_->addWidget(w);
    for (QWidget* w : buildTileSection(other, m.other()))
        column_->addWidget(w);
}

// Asks the tiles themselves, in display order: the language, the other settings, then the
// developer and about entries. The "More" tiles are not included.
QStringList ToolsView::entryTitles() const
{
    QStringList out;
    for (SettingTile* t : entries_)
        out << t->title();
    return out;
}

}  // namespace corvanta::views
