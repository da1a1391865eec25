#pragma once
// The kit's own texts (the barrier label and the tool tips of its buttons) in
// the seven supported languages, for the active locale; shown like the
// catalogue's texts, again in each new language.

#include <QString>

class QWidget;

namespace corvanta::widgets {

enum class KitText { dismiss, back, close, clear };

// The text for the active locale name; English for a language not listed.
QString kitText(KitText text);
// The text for a locale name such as "ja" or "zh_TW".
QString kitText(KitText text, const QString& localeName);

// Sets widget's tool tip to text, and again after every locale load, for as
// long as the widget lives.
void setKitToolTip(QWidget* widget, KitText text);

}  // namespace corvanta::widgets
