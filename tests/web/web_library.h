#pragma once
// The web library these tests load, as the application loads its own.

#include <QString>

#include "commerce/web_pages.h"

namespace corvanta::commerce::test {

inline void registerTestWebPages()
{
    registerWebPages(QStringLiteral(CORVANTA_WEB_LIBRARY));
}

}  // namespace corvanta::commerce::test
