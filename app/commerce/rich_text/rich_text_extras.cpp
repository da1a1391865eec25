/*
 * Copies converted HTML once from start to end, replacing emoji short codes, marking colour code
 * spans and giving headings their ids on the way. scanHtml hands text to text() and each "<" to
 * markup(), which sends code spans and headings to their own methods and copies other tags. Inside
 * a pre, preDepth_ turns all of this off. A heading's id depends on text that follows its open
 * tag, so heading_ gathers that text from text() and codeSpan() until the close tag, when the id
 * is inserted back into out_.
 */
#include "commerce/rich_text/rich_text_extras.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <QColor>
#include <QRegularExpression>

#include "commerce/rich_text/html_scan.h"

namespace corvanta::commerce {

namespace {

struct ShortCode {
    std::string_view name;
    const char* emoji;
};

// Must be sorted by name in byte order: emojiForShortCode() searches it by halves and would miss
// names out of place.
constexpr ShortCode shortCodes[] = {
#include "commerce/rich_text/emoji_short_codes.inc"
};

// Longer names are never short codes: a lookahead that long is wasted.
constexpr qsizetype longestShortCode = 48;

// Lower case only, so ":Smile:" stays as it is.
bool isShortCodeChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'+' || c == u'-';
}

std::optional<QColor> swatchColour(QStringView code)
{
    // The patterns are anchored at both ends, so a colour within other text gives no swatch. Hex
    // takes three or six digits, not four or eight.
    static const QRegularExpression hex(QStringLiteral(R"(^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6})$)"));
    static const QRegularExpression rgb(QStringLiteral(R"(^rgb\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*\)$)"));
    static const QRegularExpression hsl(
        QStringLiteral(R"(^hsl\(\s*(\d{1,3})(?:deg)?\s*,\s*(\d{1,3})%\s*,\s*(\d{1,3})%\s*\)$)"));
    if (hex.match(code).hasMatch())
        return QColor(code);
    if (const auto m = rgb.match(code); m.hasMatch()) {
        const int r = m.capturedView(1).toInt(), g = m.capturedView(2).toInt(), b = m.capturedView(3).toInt();
        // Three digits also match 256 to 999, which are no colour values.
        if (r > 255 || g > 255 || b > 255)
            return std::nullopt;
        return QColor(r, g, b);
    }
    if (const auto m = hsl.match(code); m.hasMatch()) {
        const int h = m.capturedView(1).toInt(), s = m.capturedView(2).toInt(), l = m.capturedView(3).toInt();
        if (h > 360 || s > 100 || l > 100)
            return std::nullopt;
        // The hue wraps, so 360 equals 0. hsl(120, 100%, 50%) becomes 0.33, 1 and 0.5, a pure
        // green.
        return QColor::fromHslF(float(h % 360) / 360.f, float(s) / 100.f, float(l) / 100.f);
    }
    return std::nullopt;
}

// The converter escapes only these; a heading's identifier is made from its text.
QString plainText(QStringView html)
{
    QString text = html.toString();
    // "&amp;" has to come last: "&amp;lt;" stands for the text "&lt;" and would otherwise end up
    // as "<".
    text.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// The level from 1 to 6, or 0 for any other name, such as "hr" or "h7". Expects lower case, as
// htmlTagName() gives it.
int headingLevel(QStringView name)
{
    if (name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6')
        return name[1].unicode() - u'0';
    return 0;
}

class ExtrasPass {
public:
    explicit ExtrasPass(const QString& html) : html_(html) { out_.reserve(html.size() + html.size() / 16); }

    QString run()
    {
        scanHtml(html_, [this](QStringView piece) { text(piece); }, [this](qsizetype lt) { return markup(lt); });
        return std::move(out_);
    }

private:
    void text(QStringView text)
    {
        if (preDepth_ > 0) {
            out_ += text;
            return;
        }
        // Marks where this piece starts in out_, so the heading receives it with emoji already in
        // place and a known code's name stays out of the id.
        const qsizetype from = out_.size();
        replaceShortCodes(text);
        if (heading_)
            heading_->text += QStringView(out_).mid(from);
    }

    void replaceShortCodes(QStringView text)
    {
        qsizetype done = 0;
        // done is where the uncopied text begins. An unknown code is passed over by its first
        // colon only, so its last one can open the next: in "10:30:smile:" the colon after 30
        // starts "smile" if "30" is unknown.
        for (qsizetype i = text.indexOf(u':'); i >= 0 && i < text.size(); i = text.indexOf(u':', i + 1)) {
            qsizetype end = i + 1;
            while (end < text.size() && end - i <= longestShortCode && isShortCodeChar(text[end]))
                ++end;
            // No code here: the text ended, another character came before the closing colon, or
            // the name is empty as in "::".
            if (end >= text.size() || text[end] != u':' || end == i + 1)
                continue;
            const QString emoji = emojiForShortCode(text.mid(i + 1, end - i - 1));
            if (emoji.isEmpty())
                continue;
            out_ += text.mid(done, i - done);
            out_ += emoji;
            done = end + 1;
            // The closing colon is used up and cannot open another code.
            i = end;
        }
        out_ += text.mid(done);
    }

    // The ">" that ends the tag at lt; a comment ends at its "-->".
    qsizetype tagEnd(qsizetype lt) const
    {
        if (QStringView(html_).mid(lt).startsWith(u"<!--")) {
            const qsizetype end = html_.indexOf(QLatin1String("-->"), lt + 4);
            // The position of the comment's ">", so that end + 1 follows the markup for comments
            // and tags alike.
            return end < 0 ? -1 : end + 2;
        }
        return htmlTagEnd(html_, lt);
    }

    qsizetype markup(qsizetype lt)
    {
        const qsizetype end = tagEnd(lt);
        // Markup that never ends is handled as text, and the scan stops there.
        if (end < 0) {
            text(QStringView(html_).mid(lt));
            return html_.size();
        }
        const QStringView tag = QStringView(html_).mid(lt, end + 1 - lt);
        const auto [name, closing] = htmlTagName(html_, lt);
        if (name == u"pre")
            preDepth_ = std::max(0, preDepth_ + (closing ? -1 : 1));
        // codeSpan() consumes everything up to its close tag, so short codes inside a span never
        // reach text().
        if (preDepth_ == 0 && !closing && name == u"code")
            return codeSpan(lt, end);
        if (preDepth_ == 0 && headingLevel(name) > 0)
            headingTag(headingLevel(name), closing, tag);
        else
            out_ += tag;
        return end + 1;
    }

    // A code span keeps its text as is; one that is exactly a colour shows it.
    qsizetype codeSpan(qsizetype lt, qsizetype openEnd)
    {
        const qsizetype close = html_.indexOf(QLatin1String("</code>"), openEnd + 1, Qt::CaseInsensitive);
        // 7 is the length of "</code>"; without one the span takes the rest of the text.
        const qsizetype after = close < 0 ? html_.size() : close + 7;
        const QStringView inner = QStringView(html_).mid(openEnd + 1, (close < 0 ? html_.size() : close) - openEnd - 1);
        out_ += QStringView(html_).mid(lt, openEnd + 1 - lt);
        // name() writes the colour as six hex digits, "#f00" as "#ff0000", so none of the span's
        // own text enters the attribute. The square and a no-break space go inside the code
        // element.
        if (const std::optional<QColor> colour = swatchColour(inner))
            out_ += QStringLiteral("<span style=\"color:%1\">\u25A0</span>\u00A0").arg(colour->name());
        out_ += QStringView(html_).mid(openEnd + 1, after - openEnd - 1);
        // text() never sees the span, so its words are added to the heading here, without the
        // swatch.
        if (heading_)
            heading_->text += plainText(inner);
        return after;
    }

    void headingTag(int level, bool closing, QStringView tag)
    {
        static const QRegularExpression hasId(QStringLiteral(R"(\sid\s*=)"), QRegularExpression::CaseInsensitiveOption);
        if (!closing) {
            out_ += tag;
            // out_ now ends with the tag's ">", and the id goes just before it. A heading with an
            // id of its own is not tracked.
            if (!heading_ && !hasId.match(tag).hasMatch())
                heading_ = Heading{level, out_.size() - 1, {}};
            return;
        }
        if (heading_ && heading_->level == level) {
            const QString id = uniqueId(headingSlug(plainText(heading_->text)));
            // idAt still holds, since out_ has only been appended to since the open tag. A heading
            // of punctuation alone gives an empty slug and gets no id.
            if (!id.isEmpty())
                out_.insert(heading_->idAt, QStringLiteral(" id=\"%1\"").arg(id.toHtmlEscaped()));
            heading_.reset();
        }
        out_ += tag;
    }

    // Repeats numbered as the web does: "a", "a-1", "a-2", never one taken.
    QString uniqueId(const QString& slug)
    {
        if (slug.isEmpty())
            return slug;
        QString id = slug;
        // The counter is kept under the slug. After headings "a-1" and "a", another "a" tries
        // "a-1", finds it taken and becomes "a-2".
        while (taken_.count(id) > 0)
            id = slug + QLatin1Char('-') + QString::number(++taken_[slug]);
        // Marks the id as taken and starts its own count for repeats.
        taken_[id] = 0;
        return id;
    }

    struct Heading {
        int level;
        qsizetype idAt;  // before the open tag's ">"
        QString text;
    };

    const QString& html_;
    QString out_;
    int preDepth_ = 0;
    // Set from an open heading tag without an id to the close tag of the same level.
    std::optional<Heading> heading_;
    std::unordered_map<QString, int> taken_;
};

}  // namespace

QString emojiForShortCode(QStringView name)
{
    // wanted points into these bytes, so key must live through the search.
    const QByteArray key = name.toLatin1();
    const std::string_view wanted(key.constData(), size_t(key.size()));
    const auto* it = std::lower_bound(std::begin(shortCodes), std::end(shortCodes), wanted,
                                      [](const ShortCode& code, std::string_view n) { return code.name < n; });
    // lower_bound gives the first name not below the wanted one, which may be a different name or
    // the end.
    if (it == std::end(shortCodes) || it->name != wanted)
        return {};
    return QString::fromUtf8(it->emoji);
}

QString headingSlug(QStringView text)
{
    QString slug;
    slug.reserve(text.size());
    // "Go: 2 tips!" gives "go-2-tips" and "A & B" gives "a--b", as hyphens are not merged. Going
    // by UTF-16 units drops emoji made of surrogate pairs.
    for (QChar c : text.toString().toLower()) {
        if (c.isLetterOrNumber() || c.isMark() || c == u'-' || c == u'_')
            slug += c;
        else if (c == u' ')
            slug += u'-';
    }
    return slug;
}

QString addWebMarkdownExtras(const QString& html)
{
    return ExtrasPass(html).run();
}

}  // namespace corvanta::commerce
