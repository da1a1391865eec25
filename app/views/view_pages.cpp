#include "views/view_pages.h"

namespace corvanta::views {

void registerViewPages() {}

}  // namespace corvanta::views
