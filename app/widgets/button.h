#pragma once
// Buttons: filled, tonal, outlined and text, each with an optional leading
// icon and a busy form (a small spinner in place of the label, inert while
// busy). One style record per kind; a variant is a copy with a field changed.
//
//   auto* save = new Button(tr("Save"), ButtonStyle::filled(), this);
//   auto style = ButtonStyle::tonal();  style.height = 32;  // compact
//   save->setBusy(true);

#include <chrono>
#include <optional>


#include "core/widget_factory.h"
#include "l10n/text.h"
#include "widgets/busy_button.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

class CircularProgress;

enum class ButtonKind { filled, tonal, outlined, text, elevated };

struct ButtonStyle {
    ButtonKind kind = ButtonKind::filled;
    int height = 40;
    int horizontalPadding = 24;
    int iconSize = 18;
    int iconGap = 8;
    double radius = radius::full;
    QColor foreground, background;  // the kind's theme roles when not set
    std::optional<TextStyle> label;  // the theme's labelLarge when not set

    static ButtonStyle filled() { return {}; }
    static ButtonStyle tonal() { return filled().withKind(ButtonKind::tonal); }
    static ButtonStyle outlined() { return filled().withKind(ButtonKind::outlined); }
    static ButtonStyle text()
    {
        ButtonStyle s = filled().withKind(ButtonKind::text);
        s.horizontalPadding = 12;
        return s;
    }
    static ButtonStyle elevated() { return filled().withKind(ButtonKind::elevated); }
    ButtonStyle withKind(ButtonKind k) const
    {
        ButtonStyle s = *this;
        s.kind = k;
        return s;
    }
    // Compact density: 8 lower, narrower padding.
    ButtonStyle compact() const
    {
        ButtonStyle s = *this;
        s.height -= 8;
        s.horizontalPadding = std::max(8, s.horizontalPadding - 8);
        return s;
    }
};

// Foreground and background of a kind in a scheme.
std::pair<QColor, QColor> buttonColors(const ButtonStyle& style, const ColorScheme& colors, bool enabled);

// Paints the hover or pressed state layer of color over path.
void paintStateLayer(QPainter& painter, const QPainterPath& path, const QColor& color, bool hovered, bool pressed);

class Button : public BusyButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Button)

public:
    Button(const l10n::Text& text, ButtonStyle style = ButtonStyle::filled(), QWidget* parent = nullptr);

    // Shows text; a catalogue text again in each new language.
    void setText(const l10n::Text& text);

    void setButtonStyle(const ButtonStyle& style);
    const ButtonStyle& buttonStyle() const { return style_; }
    void setIconCode(std::optional<core::IconCode> icon);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    ButtonStyle style_;
    std::optional<core::IconCode> icon_;
};

}  // namespace corvanta::widgets
