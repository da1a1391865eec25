#pragma once
// Holds a window's light and dark themes and its theme mode; the system mode
// follows the system brightness. Every change repaints the window's widgets
// and refreshes the one palette and style sheet the stock widgets (line
// edits, scroll views and bars, menus, tool tips) take their colours from.
// The sheet goes on the stock widgets alone, as each is polished: on the
// window it would make every kit widget repolish at each switch (about 10 ms
// for a page of 400 widgets), for nothing, since kit widgets paint
// themselves.
//
//   auto* scope = new ThemeScope(window);
//   scope->setThemes(light, dark);
//   scope->setMode(core::ThemeMode::system);

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <vector>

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

    // Whether the style sheet goes on w: a stock widget of this scope.
    bool isStockWidget(const QWidget* w) const;

signals:
    void themeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(bool force = false);
    void styleStock(QWidget* w);
    void adopt(QWidget* w);

    QPointer<QWidget> window_;
    Theme light_, dark_;
    core::ThemeMode mode_ = core::ThemeMode::system;
    core::Brightness system_ = core::Brightness::light;
    bool applied_ = false;
    Theme appliedValue_;
    QString sheet_;
    std::vector<QPointer<QWidget>> stock_;  // under the themed sheet
    std::vector<QPointer<QWidget>> fixed_;  // edits and item views, retinted
    QPalette palette_;
};

}  // namespace corvanta::widgets
