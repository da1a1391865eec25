#pragma once
// The small painted pieces of the subscription card and the offline banner:
// a one-line text in its own size and colour, an icon in a tinted circle,
// the card's rounded frame and its wide button. Colours are read from the
// theme at every paint, so a theme switch reaches them; a catalogue text is
// shown again in each new language.

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QWidget>

#include "core/widget_factory.h"
#include "l10n/text.h"
#include "widgets/theme.h"

namespace corvanta::widgets {
class AnimationController;
class CircularProgress;
}  // namespace corvanta::widgets

namespace corvanta::views {

// The retry and refresh buttons of the card and the banner.
inline constexpr core::IconCode cardRefreshIcon = 0xE514;

// A colour taken from the current theme.
using ThemeColor = std::function<QColor(const widgets::Theme&)>;
ThemeColor role(QColor widgets::ColorScheme::*member, double opacity = 1.0);
ThemeColor fixedColor(QColor color);

// A font of size and weight at the window's text scale.
QFont cardFont(const QWidget* widget, double size, QFont::Weight weight, double letterSpacing = 0);

// One line of text, elided at the end when it does not fit.
class CardText : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardText)

public:
    CardText(const l10n::Text& text, double size, QFont::Weight weight, ThemeColor color, QWidget* parent = nullptr);

    void setText(const l10n::Text& text);
    QString text() const { return text_; }
    void setColor(ThemeColor color);
    void setLetterSpacing(double spacing);
    void setAlignment(Qt::Alignment alignment);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font() const;
    void showText(const QString& text);

    QString text_;
    double size_;
    QFont::Weight weight_;
    double letterSpacing_ = 0;
    ThemeColor color_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

// An icon in a circle of the tint, padding around it.
class IconBadge : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconBadge)

public:
    IconBadge(core::IconCode icon, int iconSize, int padding, ThemeColor iconColor, ThemeColor tint,
              QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    core::IconCode icon_;
    int iconSize_;
    int padding_;
    ThemeColor iconColor_, tint_;
};

// The rounded box the card's views stand in, with a faint border and shadow.
struct CardFrameStyle {
    double radius = 18;
    int padding = 16;
    ThemeColor background;
    ThemeColor border;
    ThemeColor shadow;
    int shadowDepth = 3;

    static CardFrameStyle card();
};

class CardFrame : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardFrame)

public:
    static constexpr int shadowMargin = 6;

    explicit CardFrame(CardFrameStyle style, QWidget* parent = nullptr);
    const CardFrameStyle& frameStyle() const { return style_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CardFrameStyle style_;
};

// A thin bar filled to value (0 to 1) over a track.
class CardBar : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardBar)

public:
    CardBar(double value, ThemeColor fill, QWidget* parent = nullptr);
    double value() const { return value_; }
    QSize sizeHint() const override { return {120, 4}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_;
    ThemeColor fill_;
};

// A wide button of one colour pair: an icon (or a spinner) before the label,
// shrunk by the scale controller when one is given.
struct CardButtonStyle {
    ThemeColor background;
    ThemeColor foreground;
    double radius = 12;
    int verticalPadding = 10;
    int iconSize = 18;
    double labelSize = 14;
    QFont::Weight labelWeight = QFont::DemiBold;
};

class CardButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardButton)

public:
    CardButton(const l10n::Text& text, std::optional<core::IconCode> icon, CardButtonStyle style,
               QWidget* parent = nullptr);

    void setIconCode(std::optional<core::IconCode> icon);
    std::optional<core::IconCode> iconCode() const { return icon_; }
    // A spinner of spinnerSize in place of the icon.
    void setSpinner(bool on, int spinnerSize = 16);
    bool hasSpinner() const { return spinner_ != nullptr; }
    // Scaled from 1.0 to minScale as the controller runs (eased in and out).
    void setScaleController(widgets::AnimationController* controller, double minScale);
    double currentScale() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF contentBox() const;
    void placeSpinner();

    std::optional<core::IconCode> icon_;
    CardButtonStyle style_;
    widgets::CircularProgress* spinner_ = nullptr;
    int spinnerSize_ = 16;
    widgets::AnimationController* scale_ = nullptr;
    double minScale_ = 1.0;
    bool hovered_ = false;
};

}  // namespace corvanta::views
