#pragma once
// Holds a window's light and dark themes and its theme mode; the system mode
// follows the system brightness. Every change repaints the window's widgets
// and refreshes the one palette and style sheet the stock widgets (line
// edits, scroll bars, menus, tool tips) take their colours from.
//
//   auto* scope = new ThemeScope(window);
//   scope->setThemes(light, dark);
//   scope->setMode(core::ThemeMode::system);

#include <QObject>
#include <QPalette>
#include <QPointer>

#include "base/rx.h"
#include "core/config_enums.h"
#include "widgets/theme.h"

class QWidget;

namespace corvanta::widgets {

class ThemeScope : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeScope)

public:
    // Owned by window; covers the window and everything below it.
    explicit ThemeScope(QWidget* window);

    void setThemes(const Theme& light, const Theme& dark);
    void setMode(core::ThemeMode mode);
    void setSystemBrightness(core::Brightness brightness);
    // Keeps the system brightness in step with systemBrightnessProvider for as
    // long as this scope lives.
    void followSystemBrightness(base::rx::Container& container);

    core::ThemeMode mode() const { return mode_; }
    core::Brightness effectiveBrightness() const;
    const Theme& current() const;
    const Theme& light() const { return light_; }
    const Theme& dark() const { return dark_; }

    // The scope of the nearest ancestor (or widget itself) that has one.
    static ThemeScope* find(const QWidget* widget);

    static QPalette paletteFor(const Theme& theme);
    static QString styleSheetFor(const Theme& theme);

signals:
    void themeChanged();

private:
    void apply(bool force = false);

    QPointer<QWidget> window_;
    Theme light_, dark_;
    core::ThemeMode mode_ = core::ThemeMode::system;
    core::Brightness system_ = core::Brightness::light;
    const Theme* applied_ = nullptr;
    Theme appliedValue_;
};

}  // namespace corvanta::widgets
