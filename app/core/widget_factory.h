#pragma once
// What a record holds in place of a widget, so that app/core stays free of
// widget headers: an icon as its code point in the icon font, and a factory
// that builds the widget when a view needs it.

#include "base/callback.h"

class QWidget;

namespace corvanta::core {

// A code point of the Material Icons font.
using IconCode = char32_t;

// Builds a widget under parent, which owns it.
using WidgetFactory = base::Callback<QWidget*(QWidget* parent)>;

}  // namespace corvanta::core
