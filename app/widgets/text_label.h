#pragma once
// A label in one style of the type scale and one colour role, following the
// theme (and its text scale) of the window it is in, and the language for a
// catalogue text.
//
//   auto* title = new TextLabel(text, &TextTheme::headlineSmall, &ColorScheme::onSurface, this);

#include <QLabel>

#include "l10n/text.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

class TextLabel : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextLabel)

public:
    using StyleRole = TextStyle TextTheme::*;
    using ColorRole = QColor ColorScheme::*;
    TextLabel(const l10n::Text& text, StyleRole style, ColorRole color, QWidget* parent = nullptr);

    // Shows text; a catalogue text again in each new language.
    void setText(const l10n::Text& text);

    // Takes the font and colour of the current theme (done again at every
    // polish and paint, so a theme switch reaches it).
    void sync();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    StyleRole style_;
    ColorRole color_;
};

}  // namespace corvanta::widgets
