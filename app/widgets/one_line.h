#pragma once
// A name drawn on one line: a proxy, group, profile, plan or notice title
// keeps its line breaks byte for byte, but a one-line painter would lay out
// a second line and clip it. Only the drawn text changes, never the data.
//
//   p.drawText(r, Qt::AlignVCenter, fm.elidedText(oneLine(name), Qt::ElideRight, r.width()));

#include <QString>

namespace corvanta::widgets {

// text with every line break (CR, LF, CR LF, U+2028, U+2029) as one space.
QString oneLine(const QString& text);

}  // namespace corvanta::widgets
