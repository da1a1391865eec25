/*
 * Works out what the theme page shows and carries out its changes to the stored theme. A change is
 * a function that takes the present props and returns the new ones, handed to the notifier of
 * themeSettingProvider. The coroutine actions of ThemeColorState await a ThemeAsks callback first,
 * then check that the state still exists and that there is an answer, and write after that. They
 * share deleteTarget: a long press sets it, handleDeleteColor reads it once the user has
 * confirmed, and a tap, a cancel or a back clears it.
 */
#include "views/theme/theme_state.h"

#include <algorithm>
#include <cmath>

#include <QPointer>

#include "base/enum_traits.h"
#include "l10n/localized_messages.h"
#include "l10n/message_table.h"
#include "views/theme/palette_dialog.h"
#include "widgets/dialog_route.h"
#include "widgets/dialogs.h"
#include "window/message_host.h"

namespace corvanta::views {

const std::vector<std::int64_t>& factoryPrimaryColors()
{
    static const std::vector<std::int64_t> colors = core::defaultPrimaryColors();
    return colors;
}

ThemeColorView themeColorViewOf(const core::ThemeProps& props)
{
    // The lists are compared in order, so a factory colour that was deleted and added again at the
    // end no longer counts as factory, unless it was the last one. Theme mode, pure black and text
    // scale play no part.
    const bool factory = props.primaryColor == factoryPrimaryColor && props.primaryColors == factoryPrimaryColors()
                         && props.schemeVariant == core::DynamicSchemeVariant::content;
    return {props.primaryColor, props.primaryColors, props.schemeVariant, factory};
}

int colorGridColumns(double width)
{
    // 400 / 96 is 4.17, which gives 5 columns; 200 gives 3, and so does 0, so the result can be
    // divided by.
    return std::max(3, static_cast<int>(std::ceil(width / 96.0)));
}

double colorTileSide(double width, int columns)
{
    // The 16 is the gap ColorGrid leaves between tiles, and the two must agree. 400 wide in 5
    // columns gives (400 - 64) / 5 = 67.2.
    return (width - 16.0 * (columns - 1)) / columns;
}

QString textScalePercent(double scale)
{
    // std::round rounds halves away from zero.
    return QString::number(static_cast<long long>(std::round(scale * 100.0))) + QLatin1Char('%');
}

l10n::Text schemeVariantText(core::DynamicSchemeVariant variant)
{
    const std::string_view name = base::enumEntry(variant).name;
    // The size is passed because a string_view need not end in a null character.
    const QString value = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    // The catalogue's message, so that it follows a language change.
    if (const std::optional<int> index = l10n::messageKeyIndex(value + QStringLiteral("Scheme")))
        return l10n::Text::message(*index);
    // The English text is the value's name with a capital: "TonalSpot".
    return value.left(1).toUpper() + value.mid(1);
}

ThemeAsks ThemeAsks::dialogs(QWidget* context, rx::Container& container)
{
    QPointer<QWidget> ctx(context);
    ThemeAsks asks;
    rx::Container* c = &container;
    // The captures live in the closure, not in the coroutine's frame, and the closure may go while
    // the dialog is open. These three coroutines therefore read ctx and c before their co_await
    // and not after it.
    asks.pickColor = [ctx, c]() -> QCoro::Task<std::optional<std::uint32_t>> {
        auto task = showPaletteDialog(ctx, *c);
        auto color = co_await task;
        co_return color;
    };
    asks.confirm = [ctx](QString text) -> QCoro::Task<bool> {
        const l10n::LocalizedMessages msgs;
        auto task = widgets::showConfirmDialog(ctx, msgs.tip(), text);
        const std::optional<bool> ok = co_await task;
        // A dialog that ends without an answer counts as a no.
        co_return ok == true;
    };
    asks.chooseVariant = [ctx](core::DynamicSchemeVariant current)
        -> QCoro::Task<std::optional<core::DynamicSchemeVariant>> {
        const l10n::LocalizedMessages msgs;
        auto task = widgets::showOptionsDialog<core::DynamicSchemeVariant>(
            ctx, msgs.colorSchemes(), base::enumValues<core::DynamicSchemeVariant>(), current,
            [](const core::DynamicSchemeVariant& v) { return schemeVariantText(v); });
        auto picked = co_await task;
        co_return picked;
    };
    asks.message = [ctx](QString text) {
        if (ctx)
            window::showCommonMessage(ctx, text);
    };
    return asks;
}

ThemeColorState::ThemeColorState(rx::Container& container, ThemeAsks asks, QObject* parent)
    : QObject(parent), container_(container), asks_(std::move(asks))
{
}

core::ThemeProps ThemeColorState::props() const
{
    return container_.read(storage::themeSettingProvider);
}

void ThemeColorState::update(const std::function<core::ThemeProps(core::ThemeProps)>& change)
{
    container_.notifier(storage::themeSettingProvider).updateThemeSettingState(change);
}

void ThemeColorState::tapTile(SeedColor value)
{
    deleteTarget.set(std::nullopt);
    update([value](core::ThemeProps p) {
        p.primaryColor = value;
        return p;
    });
}

void ThemeColorState::longPressTile(SeedColor value)
{
    deleteTarget.set(value);
}

void ThemeColorState::cancelDelete()
{
    deleteTarget.set(std::nullopt);
}

QCoro::Task<> ThemeColorState::handleChangeSchemeVariant()
{
    // The state may be destroyed while the dialog is open. The coroutine's frame outlives it, so
    // self must be checked before any member is used again.
    QPointer<ThemeColorState> self(this);
    auto task = asks_.chooseVariant(props().schemeVariant);
    const std::optional<core::DynamicSchemeVariant> picked = co_await task;
    if (!self || !picked)
        co_return;
    const core::DynamicSchemeVariant variant = *picked;
    update([variant](core::ThemeProps p) {
        p.schemeVariant = variant;
        return p;
    });
}

QCoro::Task<> ThemeColorState::handleAddColor()
{
    QPointer<ThemeColorState> self(this);
    auto task = asks_.pickColor();
    const std::optional<std::uint32_t> picked = co_await task;
    if (!self || !picked)
        co_return;
    // Widening from unsigned keeps the value positive, in the same form as factoryPrimaryColor, so
    // that the search below can find an equal colour.
    const auto color = static_cast<std::int64_t>(*picked);
    const std::vector<std::int64_t> colors = props().primaryColors;
    if (std::find(colors.begin(), colors.end(), color) != colors.end()) {
        const l10n::LocalizedMessages msgs;
        if (asks_.message)
            asks_.message(msgs.existsTip(msgs.colorSchemes()));
        co_return;
    }
    // The colour goes to the end of the list and primaryColor stays, so adding a colour does not
    // select it.
    update([color](core::ThemeProps p) {
        p.primaryColors.push_back(color);
        return p;
    });
}

QCoro::Task<> ThemeColorState::handleDeleteColor()
{
    QPointer<ThemeColorState> self(this);
    const l10n::LocalizedMessages msgs;
    auto task = asks_.confirm(msgs.deleteTip(msgs.colorSchemes()));
    const bool confirmed = co_await task;
    if (!self || !confirmed)
        co_return;
    // Read after the answer: if delete mode ended while the dialog was open, nothing is removed.
    const SeedColor target = deleteTarget.value();
    if (!target)
        co_return;
    const std::int64_t removed = *target;
    update([removed](core::ThemeProps p) {
        auto it = std::find(p.primaryColors.begin(), p.primaryColors.end(), removed);
        if (it != p.primaryColors.end())
            p.primaryColors.erase(it);
        if (p.primaryColor == removed) {
            // Searched after the erase, so the removed colour is not its own replacement. Removing
            // a selected 0xFF795548 selects 0xFF1976D2 if the list still has it; removing a
            // selected 0xFF1976D2 that was listed once leaves none, the system colour.
            const bool factoryLeft = std::find(p.primaryColors.begin(), p.primaryColors.end(), factoryPrimaryColor)
                                     != p.primaryColors.end();
            p.primaryColor = factoryLeft ? SeedColor(factoryPrimaryColor) : std::nullopt;
        }
        return p;
    });
    deleteTarget.set(std::nullopt);
}

QCoro::Task<> ThemeColorState::handleResetTheme()
{
    QPointer<ThemeColorState> self(this);
    const l10n::LocalizedMessages msgs;
    auto task = asks_.confirm(msgs.resetTip());
    const bool confirmed = co_await task;
    if (!self || !confirmed)
        co_return;
    // Only the three fields that isFactory compares are put back.
    update([](core::ThemeProps p) {
        p.primaryColor = factoryPrimaryColor;
        p.primaryColors = factoryPrimaryColors();
        p.schemeVariant = core::DynamicSchemeVariant::content;
        return p;
    });
}

QCoro::Task<bool> ThemeColorState::onPop()
{
    if (inDeleteMode()) {
        deleteTarget.set(std::nullopt);
        co_return false;
    }
    co_return true;
}

void setThemeMode(rx::Container& container, core::ThemeMode mode)
{
    container.notifier(storage::themeSettingProvider).updateThemeSettingState([mode](core::ThemeProps p) {
        p.themeMode = mode;
        return p;
    });
}

void setPureBlack(rx::Container& container, bool pureBlack)
{
    container.notifier(storage::themeSettingProvider).updateThemeSettingState([pureBlack](core::ThemeProps p) {
        p.pureBlack = pureBlack;
        return p;
    });
}

// Replaces the switch and the factor together, so a caller that changes one must start from the
// stored value.
void setTextScale(rx::Container& container, core::TextScale scale)
{
    container.notifier(storage::themeSettingProvider).updateThemeSettingState([scale](core::ThemeProps p) {
        p.textScale = scale;
        return p;
    });
}

}  // namespace corvanta::views

namespace corvanta::base::rx {
CORVANTA_RX_INSTANTIATE_NODE(Derived<views::ThemeColorView>);
}  // namespace corvanta::base::rx
