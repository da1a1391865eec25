#pragma once
// The "Notice center" action's page, built elsewhere: the notice centre
// (app/commerce) fills the seam at start-up; until it does, a page listing
// the notices the home page remembers, each opening its dialog.
//
//   views::setNoticeCenterPage([](widgets::SheetType t, std::vector<base::Json> initial) {
//       return new NoticeCenterPage(t, std::move(initial));
//   });

#include <functional>
#include <vector>

#include "base/json.h"
#include "widgets/sheet_props.h"

class QWidget;

namespace corvanta::views {

// The page for a sheet type, given the remembered notices as initialNotices.
using NoticeCenterBuilder = std::function<QWidget*(widgets::SheetType type, std::vector<base::Json> initialNotices)>;

void setNoticeCenterPage(NoticeCenterBuilder builder);
// The registered builder, else the remembered-notices list.
NoticeCenterBuilder noticeCenterPage();

// The list shown while nobody registered a notice centre.
QWidget* newRememberedNoticesPage(widgets::SheetType type, std::vector<base::Json> notices);

}  // namespace corvanta::views
