/*
 * Works out the text scale in force and keeps the shared measurers in step with it. A change of
 * the text-scale setting leads to rebuild(), which combines the setting with the screen's factor
 * and puts a new pair of measurers into the global state. The free functions hand that pair out
 * from there, so callers need no pointer to the widget. Resizing takes a separate path and only
 * passes the new size on.
 */
#include "window/text_scale_wrapper.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "storage/config_providers.h"
#include "storage/global_state.h"
#include "widgets/theme_scope.h"
#include "widgets/view_measures.h"
#include "window/navigation_shell.h"

namespace corvanta::window {

double effectiveTextScale(const core::TextScale& setting, double platformFactor)
{
    const double scale = setting.enable ? setting.scale : platformFactor;
    // The limits bind both sources: a screen at 144 DPI gives 1.5, which is held to 1.4.
    return std::clamp(scale, minTextScale, maxTextScale);
}

double systemTextScaleFactor()
{
    static const double factor = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a screen 96 stands in, so the factor comes out as 1.
        const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
        return dpi > 0 ? dpi / 96.0 : 1.0;
    }();
    return factor;
}

double adjustedTopInset(double topInset, double windowHeight)
{
    return topInset > 0.3 * windowHeight ? 20.0 : topInset;
}

std::shared_ptr<widgets::TextMeasurer> currentTextMeasurer()
{
    // The pointer form of any_cast gives null instead of throwing when the slot is empty or holds
    // another type, so rebuild() must store exactly this shared_ptr type.
    const auto* held = std::any_cast<std::shared_ptr<widgets::TextMeasurer>>(&storage::globalState().textMeasurer);
    return held ? *held : nullptr;
}

std::shared_ptr<widgets::ViewMeasure> currentViewMeasure()
{
    const auto* held = std::any_cast<std::shared_ptr<widgets::ViewMeasure>>(&storage::globalState().viewMeasure);
    return held ? *held : nullptr;
}

TextScaleWrapper::TextScaleWrapper(base::rx::Container& container, QWidget* child, QWidget* parent)
    : QWidget(parent), container_(container)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    container_.bind(this, storage::themeSettingProvider, [this](const std::optional<core::ThemeProps>& prev,
                                                                const core::ThemeProps& next) {
        // Other theme changes pass by here; a missing previous value counts as a change.
        if (!prev || prev->textScale != next.textScale)
            rebuild();
    });
}

double TextScaleWrapper::topInset() const
{
    // The desktop reports no safe-area insets.
    return adjustedTopInset(0, height());
}

void TextScaleWrapper::rebuild()
{
    const double scale =
        effectiveTextScale(container_.read(storage::themeSettingProvider).textScale, systemTextScaleFactor());
    ++rebuilds_;
    // The surrounding theme: the root's scope when this is inside it already.
    const widgets::ThemeScope* scope = widgets::ThemeScope::find(this);
    const widgets::Theme theme = scope ? scope->current() : widgets::Theme::of(this);
    storage::GlobalState& global = storage::globalState();
    global.textMeasurer = std::make_shared<widgets::TextMeasurer>(theme, scale);
    global.viewMeasure = std::make_shared<widgets::ViewMeasure>(theme, scale);
    const bool changed = scale != scale_;
    // Stored before the signal, so that a slot reading textScale() gets the new value. The
    // measurers are replaced even when the scale is the same, since the theme may differ.
    scale_ = scale;
    if (changed)
        emit textScaleChanged(scale);
}

void TextScaleWrapper::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateViewSize(container_, QSizeF(size()));
}

}  // namespace corvanta::window
