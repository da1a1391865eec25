#pragma once
// The palette dialog (a colour wheel and the picked colour as a button in
// the scheme it seeds) and the scope that previews a seed colour's scheme.
//
//   auto color = co_await showPaletteDialog(this, container);   // none: cancelled

#include <cstdint>
#include <optional>

#include <QColor>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "widgets/value_notifier.h"

namespace corvanta::widgets {
class Button;
class ColorWheel;
class ThemeScope;
}  // namespace corvanta::widgets

namespace corvanta::views {

// Shows child in a copy of the ambient theme whose colour scheme is the one
// seeded by color (the stored settings ignored), for the ambient brightness.
class ThemeSeedScope : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeSeedScope)

public:
    ThemeSeedScope(base::rx::Container& container, std::uint32_t color, QWidget* child, QWidget* parent = nullptr);
    void setColor(std::uint32_t color);
    std::uint32_t color() const { return color_; }
    widgets::ThemeScope* scope() const { return scope_; }
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    base::rx::Container& container_;
    std::uint32_t color_;
    QWidget* child_;
    widgets::ThemeScope* scope_;
};

class PaletteDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaletteDialog)

public:
    explicit PaletteDialog(base::rx::Container& container, QWidget* parent = nullptr);

    // The colour being picked: 0x00000000 until the wheel reports one.
    QColor color() const { return color_.value(); }
    widgets::ColorWheel* wheel() const { return wheel_; }
    widgets::Button* confirmButton() const { return confirm_; }
    widgets::Button* colorButton() const { return colorButton_; }
    // Closes with the colour (once the wheel reported one).
    void confirm();

    // "#" and the red, green and blue components in upper-case hex.
    static QString hexText(std::uint32_t argb);

private:
    widgets::ValueNotifier<QColor> color_{QColor::fromRgba(0x00000000)};
    // The wheel's own value starts unset: at the transparent black of the
    // dialog's colour it would draw and pick only near-black colours.
    widgets::ValueNotifier<QColor> wheelColor_{QColor()};
    bool picked_ = false;
    widgets::ColorWheel* wheel_;
    widgets::Button* confirm_;
    widgets::Button* colorButton_;
    ThemeSeedScope* seed_;
};

QCoro::Task<std::optional<std::uint32_t>> showPaletteDialog(QWidget* context, base::rx::Container& container);

}  // namespace corvanta::views
