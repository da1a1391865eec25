#pragma once
// A label of the invitation page in a given text style and colour role of
// the current theme, following theme switches and the text scale, and the
// language for a catalogue text.
//
//   auto* amount = new InviteText(formatMoney(cents), inviteAmountStyle, &ColorScheme::primary, card);

#include <QLabel>

#include "l10n/text.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

// Captions over figures: 10, weight 500.
inline constexpr widgets::TextStyle inviteCaptionStyle{10, 14, QFont::Medium};
// Figures: 15, bold.
inline constexpr widgets::TextStyle inviteAmountStyle{15, 20, QFont::Bold};

class InviteText : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InviteText)

public:
    using ColorRole = QColor widgets::ColorScheme::*;
    InviteText(const l10n::Text& text, widgets::TextStyle style, ColorRole color, QWidget* parent = nullptr);

    void setColorRole(ColorRole color);
    void setTextStyle(widgets::TextStyle style);
    // One line ending in an ellipsis when too narrow.
    void setElided(bool elided);
    void setFullText(const l10n::Text& text);
    // The theme's size and weight in a fixed-width family (codes).
    void setMonospace(bool monospace);
    const QString& fullText() const { return full_; }
    void sync();

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyElision();

    widgets::TextStyle style_;
    ColorRole color_;
    l10n::Text full_;
    bool elided_ = false;
    bool monospace_ = false;
};

}  // namespace corvanta::commerce
