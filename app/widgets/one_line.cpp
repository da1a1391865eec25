/*
 * Turns each line break into a space in one pass, copying only when there is a break to replace.
 */
#include "widgets/one_line.h"

#include <algorithm>

namespace corvanta::widgets {

QString oneLine(const QString& text)
{
    const auto isBreak = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    // Most names have no break: give back the same shared text.
    if (std::none_of(text.begin(), text.end(), isBreak))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isBreak(text[i])) {
            out += text[i];
            continue;
        }
        out += u' ';
        // "a\r\nb" becomes "a b": the LF is skipped, or it would add a second space.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
    }
    return out;
}

}  // namespace corvanta::widgets
