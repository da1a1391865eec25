#pragma once
// The painted pieces of the login page (login_page*.cpp): the glass box
// around each corner control, the retry countdown pill, the theme button's
// mode dot and the colour circle of the theme menu and the colour dialog;
// the page's icons and its label styling.

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include "core/widget_factory.h"
#include "widgets/theme.h"

class QLabel;

namespace corvanta::account {

namespace loginIcon {
constexpr core::IconCode email = 0xF018, lock = 0xE3B1, shown = 0xE6BD, masked = 0xE6BE, login = 0xE3AF,
                         refresh = 0xE514, palette = 0xE46B, translate = 0xE6F2, support = 0xE621,
                         configError = 0xE16F, hostError = 0xEFD4, otherError = 0xE238, registerAccount = 0xE492,
                         resetPassword = 0xF0536, offline = 0xE6EB;
}

// The glass boxes carry this much shadow room around their fill.
inline constexpr int glassShadowRoom = 6;

// A rounded box of white at 20 % with a soft shadow around one control; over
// the wide layout's solid panel, white glass all but vanishes, so there it
// takes the theme's raised container instead.
class GlassBox : public QWidget {
public:
    GlassBox(QWidget* child, QWidget* parent, QColor fill = widgets::withAlpha(Qt::white, 0.2));
    void setFill(QColor fill);
    void setOnPanel(bool onPanel);
    bool onPanel() const { return onPanel_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor fill_;
    bool onPanel_ = false;
};

// The countdown pill: primary at 90 %, a white spinner and the white text.
class RetryPill : public QWidget {
public:
    RetryPill(QLabel* text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The theme button's dot: amber for light, indigo for dark.
class ModeDot : public QWidget {
public:
    explicit ModeDot(QWidget* parent);
    void setColor(QColor c);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_;
};

// A colour circle with the shadow of its colour (the theme-colour item and
// the swatches of the colour dialog).
class ColorCircle : public QAbstractButton {
public:
    ColorCircle(QColor color, int size, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_;
};

// label in style's font and in color.
void setLoginLabelStyle(QLabel* label, const widgets::TextStyle& style, QColor color);

}  // namespace corvanta::account
