#pragma once
// Walking panel HTML as the renderers' own passes do (bounding it, adding
// the web's Markdown extras): the runs of text between markup, the end of a
// tag past its quoted attribute values, and a tag's name.
//
//   scanHtml(html, [&](QStringView run) { ... }, [&](qsizetype lt) { return htmlTagEnd(html, lt) + 1; });

#include <QString>
#include <QStringView>

namespace corvanta::commerce {

// The ">" that ends the tag at lt, past quoted attribute values; -1 when
// the text ends first.
inline qsizetype htmlTagEnd(const QString& html, qsizetype lt)
{
    QChar quote;
    for (qsizetype i = lt + 1; i < html.size(); ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i;
        }
    }
    return -1;
}

struct HtmlTagName {
    QString name;  // lower case; empty when "<" starts no tag
    bool closing = false;
};

// The name of the tag at lt ("<td ...>", "</td>").
inline HtmlTagName htmlTagName(const QString& html, qsizetype lt)
{
    HtmlTagName tag;
    tag.closing = lt + 1 < html.size() && html[lt + 1] == u'/';
    const qsizetype from = lt + (tag.closing ? 2 : 1);
    qsizetype end = from;
    while (end < html.size() && (html[end].isLetterOrNumber() || html[end] == u'-'))
        ++end;
    tag.name = html.mid(from, end - from).toLower();
    return tag;
}

// Hands each run of text to text(run) and each "<" to markup(lt), which
// answers where the text goes on.
template <typename Text, typename Markup>
void scanHtml(const QString& html, Text text, Markup markup)
{
    qsizetype at = 0;
    while (at < html.size()) {
        const qsizetype lt = html.indexOf(u'<', at);
        const qsizetype textEnd = lt < 0 ? html.size() : lt;
        if (textEnd > at)
            text(QStringView(html).mid(at, textEnd - at));
        if (lt < 0)
            break;
        at = markup(lt);
    }
}

}  // namespace corvanta::commerce
