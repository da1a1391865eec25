#pragma once
// Labels and icons whose font and colour follow the theme, the colour through a
// function (an opacity, a fixed colour), optionally bold or struck through.
// One line unless wrapped(); elided() cuts it with an ellipsis where its
// neighbours need the room. A catalogue text follows the language.
//
//   auto* was = (new ThemedText(price, &TextTheme::bodySmall, faded, false, tile))->struck();

#include <functional>

#include <QLabel>

#include "l10n/text.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

class ThemedText : public QLabel {
public:
    using ColorFn = std::function<QColor(const widgets::Theme&)>;

    ThemedText(const l10n::Text& text, widgets::TextStyle widgets::TextTheme::*style, ColorFn color, bool bold = false,
               QWidget* parent = nullptr);

    ThemedText* struck();
    ThemedText* wrapped();
    ThemedText* elided();
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void sync();

    widgets::TextStyle widgets::TextTheme::*style_;
    ColorFn color_;
    bool bold_;
    bool strike_ = false;
    bool elide_ = false;
};

// A colour role of the theme at an opacity.
ThemedText::ColorFn roleColor(QColor widgets::ColorScheme::*role, double opacity = 1);
// One opacity in a dark theme, another in a light one.
ThemedText::ColorFn roleColor(QColor widgets::ColorScheme::*role, double dark, double light);

// An icon coloured from the theme it is painted under (a widget built before
// its page is in the window would otherwise keep the default theme's colour).
class ThemedIcon : public widgets::MaterialIcon {
public:
    ThemedIcon(widgets::IconCode code, int size, ThemedText::ColorFn color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    ThemedText::ColorFn color_;
};

}  // namespace corvanta::commerce
