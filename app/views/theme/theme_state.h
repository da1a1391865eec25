#pragma once
// The appearance page's state: the colour section's delete target and the
// four colour actions, over themeSettingProvider. The dialogs it asks are a
// seam, so the actions run in tests without pixels.
//
//   ThemeColorState state(container, ThemeAsks::dialogs(page, container));
//   state.longPressTile(0xFF795548);          // delete mode
//   co_await state.handleDeleteColor();       // asks, then removes it

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "core/config.h"
#include "l10n/text.h"
#include "storage/config_providers.h"
#include "widgets/value_notifier.h"

class QWidget;

namespace corvanta::views {

namespace rx = base::rx;

// A seed colour as stored (ARGB); none is the system colour.
using SeedColor = std::optional<std::int64_t>;

inline constexpr std::int64_t factoryPrimaryColor = 0xFF1976D2;
const std::vector<std::int64_t>& factoryPrimaryColors();

// The colour section's view of the theme.
struct ThemeColorView {
    SeedColor primaryColor;
    std::vector<std::int64_t> primaryColors;
    core::DynamicSchemeVariant schemeVariant = core::DynamicSchemeVariant::content;
    bool isFactory = true;
    bool operator==(const ThemeColorView&) const = default;
};

ThemeColorView themeColorViewOf(const core::ThemeProps& props);
inline const rx::Derived<ThemeColorView> themeColorViewProvider{
    "themeColorViewProvider",
    [](rx::Ref& ref) { return themeColorViewOf(ref.watch(storage::themeSettingProvider)); },
    rx::autoDispose | rx::byValue};

// Grid columns for an available width: max(3, ceil(w / 96)).
int colorGridColumns(double width);
// The side of a tile: (w - 16 (c - 1)) / c.
double colorTileSide(double width, int columns);
// The nearest whole percent, halves away from zero: 1.125 reads "113%".
QString textScalePercent(double scale);
// "Content" for content: the message named after the variant and "Scheme".
l10n::Text schemeVariantText(core::DynamicSchemeVariant variant);

// The dialogs and the message the actions show.
struct ThemeAsks {
    std::function<QCoro::Task<std::optional<std::uint32_t>>()> pickColor;
    std::function<QCoro::Task<bool>(QString text)> confirm;
    std::function<QCoro::Task<std::optional<core::DynamicSchemeVariant>>(core::DynamicSchemeVariant current)>
        chooseVariant;
    std::function<void(QString text)> message;

    // The real dialogs, opened from context.
    static ThemeAsks dialogs(QWidget* context, rx::Container& container);
};

class ThemeColorState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeColorState)

public:
    ThemeColorState(rx::Container& container, ThemeAsks asks, QObject* parent = nullptr);

    // A colour of the list marked for deletion; none outside delete mode.
    widgets::ValueNotifier<SeedColor> deleteTarget;
    bool inDeleteMode() const { return deleteTarget.value().has_value(); }

    void tapTile(SeedColor value);
    // On the system tile (none) this changes nothing.
    void longPressTile(SeedColor value);
    void cancelDelete();

    QCoro::Task<> handleChangeSchemeVariant();
    QCoro::Task<> handleAddColor();
    QCoro::Task<> handleDeleteColor();
    QCoro::Task<> handleResetTheme();
    // The back rule: in delete mode a back leaves delete mode and stays.
    QCoro::Task<bool> onPop();

private:
    void update(const std::function<core::ThemeProps(core::ThemeProps)>& change);
    core::ThemeProps props() const;

    rx::Container& container_;
    ThemeAsks asks_;
};

// The whole-theme setters of the other sections.
void setThemeMode(rx::Container& container, core::ThemeMode mode);
void setPureBlack(rx::Container& container, bool pureBlack);
void setTextScale(rx::Container& container, core::TextScale scale);

}  // namespace corvanta::views

// These providers' node code is compiled once, in theme_state.cpp, instead of
// in every file that reads one of them.
namespace corvanta::base::rx {
CORVANTA_RX_EXTERN_NODE(Derived<views::ThemeColorView>);
}  // namespace corvanta::base::rx
