#pragma once
// What the commerce pages have in common, named once: the cards' corners and
// gaps, the snack bar's time, the icons several pages show, the dialogs'
// width and frame, a centring box and a card header's shape.
//
//   frameDialog(this, m.closeTicket(), text, {cancel_, confirm_});
//   fitRoute(this);  // an error line appeared

#include <chrono>
#include <vector>

#include <QString>

#include "core/widget_factory.h"
#include "l10n/text.h"

class QPainterPath;
class QRectF;
class QWidget;

namespace corvanta::commerce {

inline constexpr double cardRadius = 12;
// Between two cards of a list.
inline constexpr int cardGap = 12;
// How long a snack bar tells a transient outcome or failure.
inline constexpr std::chrono::milliseconds snackDuration{4000};

inline constexpr core::IconCode refreshIcon = 0xE514;
inline constexpr core::IconCode errorIcon = 0xE238;
inline constexpr core::IconCode infoIcon = 0xE33D;
inline constexpr core::IconCode warningIcon = 0xF02A1;

// A dialog's width, its frame's padding included.
inline constexpr int dialogWidth = 340;

// Fills dialog with a dialog frame of title, content and actions.
void frameDialog(QWidget* dialog, const l10n::Text& title, QWidget* content, std::vector<QWidget*> actions);
// The route sizes its panel once; a dialog that grows (an error line, a
// spinner) asks it again.
void fitRoute(QWidget* dialog);

// A new box holding child in its middle, both ways.
QWidget* centred(QWidget* child);

// r with its top corners rounded, the bottom ones square.
QPainterPath topRounded(const QRectF& r, double radius);

}  // namespace corvanta::commerce
