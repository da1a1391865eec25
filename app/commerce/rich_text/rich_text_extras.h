#pragma once
// What the web adds to converted Markdown and the converter leaves out:
// emoji short codes, heading identifiers and colour swatches. A pass over
// the converter's HTML; nothing inside a pre changes.
//
//   QString html = addWebMarkdownExtras(converted);   // ":smile:" -> 😄, <h2 id="setup">

#include <QString>

namespace corvanta::commerce {

// The emoji of a short code without its colons ("smile"), empty when unknown.
QString emojiForShortCode(QStringView name);

// The identifier a heading with this (plain) text gets, before repeats are
// numbered: lower case, punctuation but hyphens left out, spaces as hyphens.
QString headingSlug(QStringView text);

// Emoji for known short codes in text (not in code), an id on every heading
// without one ("-1", "-2" for repeats), a swatch before a code span that
// holds exactly a colour.
QString addWebMarkdownExtras(const QString& html);

}  // namespace corvanta::commerce
