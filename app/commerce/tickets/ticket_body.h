#pragma once
// The loading and error pages both ticket pages put first in their body
// stack. The caller connects retry to its own load.
//
//   const TicketBodyPages pages = addLoadingAndErrorPages(body_, m.retry());
//   error_ = pages.error; retry_ = pages.retry;

#include <QString>

#include "l10n/text.h"

class QStackedWidget;

namespace corvanta::widgets {
class Button;
class TextLabel;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

struct TicketBodyPages {
    widgets::TextLabel* error = nullptr;
    widgets::Button* retry = nullptr;
};

// Adds a centred spinner page, then a page with the error text over a retry
// button.
TicketBodyPages addLoadingAndErrorPages(QStackedWidget* body, const l10n::Text& retryText);

}  // namespace corvanta::commerce
