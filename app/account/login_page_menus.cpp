// The corner's menus and dialogs: the theme menu (mode, pure black, theme
// colour, colour scheme) with its colour and scheme dialogs, and the
// language menu. Each choice goes to the settings and the page syncs.

#include "account/login_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "account/auth_page_frame.h"
#include "account/login_page_parts.h"
#include "base/coro.h"
#include "base/enum_traits.h"
#include "l10n/localized_messages.h"
#include "l10n/message_lookup.h"
#include "storage/config_providers.h"
#include "widgets/button.h"
#include "widgets/dialogs.h"
#include "widgets/icons.h"
#include "widgets/popup_menu.h"
#include "widgets/route.h"
#include "widgets/switch.h"

namespace corvanta::account {

using widgets::Theme;

namespace {

// Each string serves three ends: it is the menu item's id, the key of its translated name and the
// value stored as the locale. openLanguageMenu() finds the checked row by comparing it with the
// stored locale, so respelling an entry would leave an earlier choice without its check mark.
const QStringList supportedLocales = {QStringLiteral("en"),    QStringLiteral("ja"),    QStringLiteral("ko"),
                                      QStringLiteral("ru"),    QStringLiteral("vi"),    QStringLiteral("zh_CN"),
                                      QStringLiteral("zh_TW")};

// The settings hold colours as 64-bit integers. The cast keeps the low 32 bits, read as alpha,
// red, green, blue: 0xFF1976D2 becomes opaque 19/76/D2. fromRgba() keeps the alpha byte, so a
// value stored without one would come out fully transparent.
QColor argb(std::int64_t value)
{
    return QColor::fromRgba(static_cast<QRgb>(value));
}

// The three theme modes, the current one checked.
std::vector<widgets::PopupMenuItem> themeMenuModeItems(const l10n::LocalizedMessages& m,
                                                       const core::ThemeProps& props)
{
    std::vector<widgets::PopupMenuItem> items;
    const std::pair<core::ThemeMode, QString> modes[] = {
        {core::ThemeMode::system, m.auto_()}, {core::ThemeMode::light, m.light()}, {core::ThemeMode::dark, m.dark()}};
    // The id is the mode's enum name, which applyThemeMenuPick() turns back into the mode with
    // enumFromName(). The label is only for display and may be translated freely.
    for (const auto& [mode, label] : modes)
        items.push_back(widgets::PopupMenuItem::text(base::enumNameText(mode), label, props.themeMode == mode));
    return items;
}

// The pure-black row: its label and a switch showing the flag; returns the switch.
widgets::Switch* addPureBlackItem(std::vector<widgets::PopupMenuItem>& items, const l10n::LocalizedMessages& m,
                                  const Theme& t, const core::ThemeProps& props)
{
    // The row starts without a parent and is handed to the menu item below. The label and the
    // switch are its children, so they go when it goes.
    auto* pure = new QWidget;
    auto* prow = new QHBoxLayout(pure);
    prow->setContentsMargins(0, 0, 0, 0);
    auto* pureLabel = authTextLabel(pure);
    pureLabel->setText(m.pureBlackMode());
    setLoginLabelStyle(pureLabel, t.text.labelLarge, t.colors.onSurface);
    auto* toggle = new widgets::Switch(pure);
    toggle->setCheckable(true);
    // The switch gets its state here, before watchPureBlackSwitch() connects to it, so showing the
    // stored value does not count as a change by the user.
    toggle->setChecked(props.pureBlack);
    prow->addWidget(pureLabel, 1);
    prow->addWidget(toggle);
    // applyThemeMenuPick() compares the picked id with this same string, so the two must change
    // together. The same holds for "color" and "schemeVariant" below.
    items.push_back(widgets::PopupMenuItem::custom(QStringLiteral("pureBlack"), pure));
    return toggle;
}

// The theme-colour row: its label and a circle of the current primary colour.
void addThemeColorItem(std::vector<widgets::PopupMenuItem>& items, const l10n::LocalizedMessages& m, const Theme& t)
{
    auto* color = new QWidget;
    auto* crow = new QHBoxLayout(color);
    crow->setContentsMargins(0, 0, 0, 0);
    auto* colorLabel = authTextLabel(color);
    colorLabel->setText(m.themeColor());
    setLoginLabelStyle(colorLabel, t.text.labelLarge, t.colors.onSurface);
    auto* circle = new ColorCircle(t.colors.primary, 24, color);
    // ColorCircle is a button and would take a click itself. Made transparent to the mouse, it
    // lets the click reach the row beneath it.
    circle->setAttribute(Qt::WA_TransparentForMouseEvents);
    crow->addWidget(colorLabel, 1);
    crow->addWidget(circle);
    items.push_back(widgets::PopupMenuItem::custom(QStringLiteral("color"), color));
}

// The colour-scheme row: its label over the current variant's name.
void addSchemeVariantItem(std::vector<widgets::PopupMenuItem>& items, const l10n::LocalizedMessages& m,
                          const Theme& t, const core::ThemeProps& props)
{
    auto* scheme = new QWidget;
    scheme->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* scol = new QVBoxLayout(scheme);
    scol->setContentsMargins(0, 4, 0, 4);
    scol->setSpacing(0);
    auto* schemeLabel = authTextLabel(scheme);
    schemeLabel->setText(m.colorSchemes());
    setLoginLabelStyle(schemeLabel, t.text.labelLarge, t.colors.onSurface);
    auto* schemeValue = authTextLabel(scheme);
    // The message key is the variant's enum name with "Scheme" added, so a variant named abc is
    // looked up as abcScheme. openSchemeDialog() builds its labels in the same way, and a new
    // variant needs a message under that key.
    schemeValue->setText(l10n::localizedText(base::enumNameText(props.schemeVariant) + QStringLiteral("Scheme")));
    setLoginLabelStyle(schemeValue, t.text.bodySmall, t.colors.onSurfaceVariant);
    scol->addWidget(schemeLabel);
    scol->addWidget(schemeValue);
    items.push_back(widgets::PopupMenuItem::custom(QStringLiteral("schemeVariant"), scheme));
}

}  // namespace

// Reads the theme settings once, builds the rows from that snapshot and shows the menu under the
// theme button's box. Picked rows come back through the detached coroutine, while the switch
// inside the pure-black row reports through its own signal.
void LoginPage::openThemeMenu()
{
    auto container = state_->environment().container;
    if (!container)
        return;
    const l10n::LocalizedMessages m;
    const Theme& t = Theme::of(this);
    const core::ThemeProps props = container->read(storage::themeSettingProvider);
    std::vector<widgets::PopupMenuItem> items = themeMenuModeItems(m, props);
    items.push_back(widgets::PopupMenuItem::divider());
    widgets::Switch* toggle = addPureBlackItem(items, m, t, props);
    items.push_back(widgets::PopupMenuItem::divider());
    addThemeColorItem(items, m, t);
    items.push_back(widgets::PopupMenuItem::divider());
    addSchemeVariantItem(items, m, t, props);

    QPointer<LoginPage> self(this);
    widgets::PopupMenuStyle style;
    // Moving the items does not move the widgets they point to, so toggle can still be connected
    // on the next line.
    auto task = widgets::showPopupMenu(themeBox_, std::move(items), style);
    watchPureBlackSwitch(toggle, container);
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, whereas captures would live in the temporary lambda, which is gone
    // once this statement ends while the menu is still open.
    base::detach([](QCoro::Task<std::optional<QString>> menu, QPointer<LoginPage> page,
                    std::shared_ptr<base::rx::Container> c) -> QCoro::Task<> {
        const std::optional<QString> picked = co_await menu;
        // The page may have been destroyed while the menu was open, and a menu closed without a
        // choice gives no id. In both cases the settings stay as they are.
        if (!page || !picked)
            co_return;
        page->applyThemeMenuPick(*picked, *c);
    }(std::move(task), self, container), "theme menu");
}

// The switch inside the menu sets the flag to its new value and closes the menu.
void LoginPage::watchPureBlackSwitch(widgets::Switch* toggle, std::shared_ptr<base::rx::Container> container)
{
    QPointer<LoginPage> self(this);
    QPointer<widgets::Switch> toggleGuard(toggle);
    connect(toggle, &QAbstractButton::toggled, this, [self, toggleGuard, container](bool on) {
        // The updater gets the current settings, changes one field and returns the whole set, so
        // the other theme settings keep their values.
        container->notifier(storage::themeSettingProvider).updateThemeSettingState([on](core::ThemeProps p) {
            p.pureBlack = on;
            return p;
        });
        // The guard is tested after the settings update, as the switch may have been deleted by
        // then. The route is closed without handing it an id: a "pureBlack" pick would make
        // applyThemeMenuPick() flip the flag a second time.
        if (toggleGuard)
            if (widgets::Route* route = widgets::Route::of(toggleGuard))
                route->close();
        if (self)
            self->sync();
    });
}

// What the theme menu's pick changes: the pure-black flag, the colour or
// scheme dialog, or the mode.
void LoginPage::applyThemeMenuPick(const QString& picked, base::rx::Container& c)
{
    auto& theme = c.notifier(storage::themeSettingProvider);
    // The fixed ids are tested before the enum names, so a theme mode must not share a name with
    // one of them. Text that matches neither changes no setting and only leads to the sync.
    if (picked == QStringLiteral("pureBlack")) {
        theme.updateThemeSettingState([](core::ThemeProps p) {
            // A pick of the row carries no new value, unlike the switch's signal, so the stored
            // flag is inverted.
            p.pureBlack = !p.pureBlack;
            return p;
        });
    } else if (picked == QStringLiteral("color")) {
        openColorDialog();
    } else if (picked == QStringLiteral("schemeVariant")) {
        openSchemeDialog();
    } else if (const auto mode = base::enumFromName<core::ThemeMode>(picked.toStdString())) {
        theme.updateThemeSettingState([mode](core::ThemeProps p) {
            p.themeMode = *mode;
            return p;
        });
    }
    // The two dialogs are only started above, not waited for. This sync therefore runs before
    // their choice is known, and each dialog's coroutine syncs again once it has stored one.
    sync();
}

void LoginPage::openColorDialog()
{
    auto container = state_->environment().container;
    const l10n::LocalizedMessages m;
    const core::ThemeProps props = container->read(storage::themeSettingProvider);
    const bool wideWindow = window()->width() > 768;
    const Theme& theme = Theme::of(this);
    // Everything is captured by value, the theme included although it is a reference outside. The
    // builder therefore does not depend on this method's locals, and the dialog keeps the colours
    // it was opened with.
    auto builder = [props, wideWindow, m, theme]() -> QWidget* {
        auto* dialog = new QWidget;
        auto* col = new QVBoxLayout(dialog);
        col->setContentsMargins(24, 24, 24, 16);
        auto* head = new QHBoxLayout;
        auto* paletteIcon = new widgets::MaterialIcon(loginIcon::palette, 24, dialog);
        auto* title = authTextLabel(dialog);
        title->setText(m.themeColor());
        setLoginLabelStyle(title, theme.text.titleLarge.withWeight(QFont::Bold), theme.colors.onSurface);
        head->addWidget(paletteIcon);
        head->addSpacing(10);
        head->addWidget(title, 1);
        col->addLayout(head);
        auto* desc = authTextLabel(dialog);
        desc->setText(m.themeDesc());
        QFont f = theme.text.bodyMedium.font();
        f.setPixelSize(14);
        desc->setFont(f);
        QPalette pal = desc->palette();
        pal.setColor(QPalette::WindowText, Qt::gray);
        desc->setPalette(pal);
        col->addWidget(desc);
        col->addSpacing(16);
        auto* grid = new QGridLayout;
        grid->setSpacing(12);
        const int columns = wideWindow ? 8 : 4;
        // The first choice is "no colour of its own", so swatch 0 stands for an empty setting and
        // swatch n for primaryColors[n - 1].
        std::vector<std::optional<std::int64_t>> choices{std::nullopt};
        for (std::int64_t c : props.primaryColors)
            choices.push_back(c);
        for (std::size_t i = 0; i < choices.size(); ++i) {
            // The first swatch has no stored colour to show and is painted in a fixed blue. That
            // blue is for display only; picking it stores an empty value.
            const QColor shown = choices[i] ? argb(*choices[i]) : QColor(0x19, 0x76, 0xD2);
            auto* swatch = new ColorCircle(shown, 32, dialog);
            // The swatch is also the connection's context, so the handler goes with it. It closes
            // the dialog with the position in choices, not with a colour.
            QObject::connect(swatch, &QAbstractButton::clicked, swatch, [swatch, i] {
                if (widgets::Route* route = widgets::Route::of(swatch))
                    route->closeWith(static_cast<int>(i));
            });
            // Swatches fill the grid row by row. Index 9 lands in row 1, column 1 with eight
            // columns, and in row 2, column 1 with four.
            grid->addWidget(swatch, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
        }
        auto* gridBox = new QWidget(dialog);
        gridBox->setLayout(grid);
        // A swatch is 40 pixels wide (32 plus the 8 ColorCircle adds), so eight with seven gaps of
        // 12 need 404 of the 440 pixels, and four with three gaps need 196 of the 280. A larger
        // swatch or gap needs new limits.
        gridBox->setMaximumSize(wideWindow ? 440 : 280, wideWindow ? 200 : 280);
        col->addWidget(gridBox);
        auto* cancel = new widgets::Button(m.cancel(), widgets::ButtonStyle::text(), dialog);
        QObject::connect(cancel, &QAbstractButton::clicked, cancel, [cancel] {
            if (widgets::Route* route = widgets::Route::of(cancel))
                route->close();
        });
        col->addWidget(cancel, 0, Qt::AlignRight);
        return dialog;
    };
    QPointer<LoginPage> self(this);
    auto task = widgets::showAnimatedDialog<int>(this, builder);
    // The coroutine gets its own copy of the colours the swatches were built from. The index then
    // still points at the colour that was clicked, even if the settings changed while the dialog
    // was open.
    base::detach([](QCoro::Task<std::optional<int>> dialog, QPointer<LoginPage> page,
                    std::shared_ptr<base::rx::Container> c, std::vector<std::int64_t> colors) -> QCoro::Task<> {
        const std::optional<int> index = co_await dialog;
        if (!page || !index)
            co_return;
        // Index 0 gives the empty setting; index 3 gives colors.at(2), as the list has no entry
        // for the first swatch.
        const std::optional<std::int64_t> chosen =
            *index == 0 ? std::nullopt : std::optional<std::int64_t>(colors.at(static_cast<std::size_t>(*index - 1)));
        c->notifier(storage::themeSettingProvider).updateThemeSettingState([chosen](core::ThemeProps p) {
            p.primaryColor = chosen;
            return p;
        });
        page->sync();
    }(std::move(task), self, container, props.primaryColors), "colour dialog");
}

void LoginPage::openSchemeDialog()
{
    auto container = state_->environment().container;
    const core::ThemeProps props = container->read(storage::themeSettingProvider);
    // The options come from the enum's own table, in its order, so a variant added there shows up
    // here without further change.
    std::vector<core::DynamicSchemeVariant> variants;
    for (const auto& entry : base::EnumTraits<core::DynamicSchemeVariant>::entries)
        variants.push_back(entry.value);
    QPointer<LoginPage> self(this);
    // The dialog returns the variant itself, so no index or id has to be mapped back as in the
    // colour dialog.
    auto task = widgets::showOptionsDialog<core::DynamicSchemeVariant>(
        this, l10n::LocalizedMessages().colorSchemes(), variants, props.schemeVariant,
        [](const core::DynamicSchemeVariant& v) {
            return l10n::localizedText(base::enumNameText(v) + QStringLiteral("Scheme"));
        });
    base::detach([](QCoro::Task<std::optional<core::DynamicSchemeVariant>> dialog, QPointer<LoginPage> page,
                    std::shared_ptr<base::rx::Container> c) -> QCoro::Task<> {
        const std::optional<core::DynamicSchemeVariant> chosen = co_await dialog;
        if (!page || !chosen)
            co_return;
        c->notifier(storage::themeSettingProvider).updateThemeSettingState([chosen](core::ThemeProps p) {
            p.schemeVariant = *chosen;
            return p;
        });
        page->sync();
    }(std::move(task), self, container), "scheme dialog");
}

// Shows "system" and the supported locales, then stores the pick in the app settings rather than
// the theme settings. An empty locale there means that no language was chosen.
void LoginPage::openLanguageMenu()
{
    auto container = state_->environment().container;
    if (!container)
        return;
    const l10n::LocalizedMessages m;
    const std::optional<QString> current = container->read(storage::appSettingProvider).locale;
    std::vector<widgets::PopupMenuItem> items;
    items.push_back(widgets::PopupMenuItem::text(QStringLiteral("system"), m.defaultText(), !current));
    // An empty optional equals none of the strings, so with no stored locale only the "system" row
    // is checked. A stored locale outside the list leaves each row unchecked.
    for (const QString& locale : supportedLocales)
        items.push_back(widgets::PopupMenuItem::text(locale, l10n::localizedText(locale), current == locale));
    QPointer<LoginPage> self(this);
    auto task = widgets::showPopupMenu(languageBox_, std::move(items));
    base::detach([](QCoro::Task<std::optional<QString>> menu, QPointer<LoginPage> page,
                    std::shared_ptr<base::rx::Container> c) -> QCoro::Task<> {
        const std::optional<QString> picked = co_await menu;
        if (!page || !picked)
            co_return;
        // "system" is only a menu id and is never stored: it becomes the empty locale, while "ja"
        // is stored as "ja".
        const std::optional<QString> locale =
            *picked == QStringLiteral("system") ? std::nullopt : std::optional<QString>(*picked);
        c->notifier(storage::appSettingProvider).updateAppSettingState([locale](core::AppSettingProps p) {
            p.locale = locale;
            return p;
        });
        page->sync();
    }(std::move(task), self, container), "language menu");
}

}  // namespace corvanta::account
