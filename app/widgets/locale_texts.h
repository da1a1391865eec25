#pragma once
// How shown texts follow a language change. A catalogue text (l10n::Text,
// from the message accessor) shown through these is shown again in each new
// language, for as long as its widget lives, unless the code that showed it
// has put another text there since. A fixed text is simply shown.
//
//   widgets::setText(label, msgs.plans());        // "Plans", later "プラン"
//   widgets::onLocaleChange(this, [this] { rebuildSummary(); });

#include <functional>

#include "l10n/text.h"

class QAbstractButton;
class QLabel;
class QObject;
class QWidget;

namespace corvanta::widgets {

// Runs apply after every locale load, for as long as owner lives.
void onLocaleChange(QObject* owner, std::function<void()> apply);

void setText(QLabel* label, const l10n::Text& text);
void setText(QAbstractButton* button, const l10n::Text& text);
void setToolTip(QWidget* widget, const l10n::Text& text);

// Keeps what shown() gives in the language of text: after a locale load,
// while shown() still equals text, show(the new text). The follower for role
// on owner replaces an earlier one.
void followText(QObject* owner, const char* role, const l10n::Text& text, std::function<QString()> shown,
                std::function<void(const QString&)> show);

// After each locale load, once every listener has run: relayouts and
// repaints every window, so that texts read while painting follow too.
void repaintWindowsOnLocaleChange();

}  // namespace corvanta::widgets
