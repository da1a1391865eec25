/*
 * Rewrites HTML in one forward pass so that depth, cells per row and unbroken runs stay within
 * their bounds, and separately cuts overlong source text. scanHtml hands text to text() and each
 * "<" to markup(), which passes tags on to openTag() or closeTag(); the output collects in out_.
 * The stack open_ also holds elements whose tags were dropped, so that a close tag is matched with
 * its own open tag and written only if that one was. While skipping_ is set, nothing is written.
 * boundPanelSource() belongs before the conversion to HTML, boundPanelHtml() after it.
 */
#include "commerce/rich_text/rich_text_bounds.h"

#include <vector>

#include "base/log.h"
#include "commerce/rich_text/html_scan.h"

namespace corvanta::commerce {

namespace {

// QChar::isSpace() is false for this character, so text() tests for it by itself.
constexpr QChar zeroWidthSpace(0x200B);

// These have no close tag, so openTag() never pushes them on open_, where they would stay and add
// to the depth.
bool isVoidElement(QStringView name)
{
    static const QStringList names = {
        QStringLiteral("area"),  QStringLiteral("base"), QStringLiteral("br"),    QStringLiteral("col"),
        QStringLiteral("embed"), QStringLiteral("hr"),   QStringLiteral("img"),   QStringLiteral("input"),
        QStringLiteral("link"),  QStringLiteral("meta"), QStringLiteral("param"), QStringLiteral("source"),
        QStringLiteral("track"), QStringLiteral("wbr")};
    return names.contains(name);
}

// Elements inside a line: a run of text goes on through them.
bool isInlineElement(QStringView name)
{
    // A name not listed here, known or not, ends the run of text in markup().
    static const QStringList names = {
        QStringLiteral("a"),    QStringLiteral("abbr"), QStringLiteral("b"),     QStringLiteral("big"),
        QStringLiteral("cite"), QStringLiteral("code"), QStringLiteral("del"),   QStringLiteral("em"),
        QStringLiteral("font"), QStringLiteral("i"),    QStringLiteral("ins"),   QStringLiteral("kbd"),
        QStringLiteral("mark"), QStringLiteral("q"),    QStringLiteral("s"),     QStringLiteral("samp"),
        QStringLiteral("small"), QStringLiteral("span"), QStringLiteral("strike"), QStringLiteral("strong"),
        QStringLiteral("sub"),  QStringLiteral("sup"),  QStringLiteral("tt"),    QStringLiteral("u"),
        QStringLiteral("var")};
    return names.contains(name);
}

bool isCell(QStringView name)
{
    return name == u"td" || name == u"th";
}

// One pass over the HTML: the elements open, the cells of each open table's
// current row, and the length of the text run since its last break.
class HtmlBounder {
public:
    // Keeps references to both arguments, so they must outlive the object.
    HtmlBounder(const QString& html, const PanelTextBounds& bounds) : html_(html), bounds_(bounds)
    {
        out_.reserve(html.size() + html.size() / 32);
    }

    QString run()
    {
        scanHtml(html_, [this](QStringView piece) { text(piece); }, [this](qsizetype lt) { return markup(lt); });
        // One warning for the whole text, with counts only; inserted break opportunities alone log
        // nothing.
        if (flattened_ > 0 || cutCells_ > 0)
            base::appLog(QStringLiteral("[RichText] panel HTML bounded: %1 tags past depth %2 flattened, %3 table "
                                        "cells past %4 columns left out")
                             .arg(flattened_)
                             .arg(bounds_.maxDepth)
                             .arg(cutCells_)
                             .arg(bounds_.maxColumns),
                         base::LogLevel::warning);
        // Moves the result out, so an object is good for one run.
        return std::move(out_);
    }

private:
    struct Open {
        QString name;
        bool kept;
    };

    // The markup at lt (a tag, a comment or a lone "<"); returns where the
    // text goes on.
    qsizetype markup(qsizetype lt)
    {
        const QStringView rest = QStringView(html_).mid(lt);
        if (rest.startsWith(u"<!--")) {
            // The search starts past "<!--"; a comment without its end takes the rest of the text.
            const qsizetype end = html_.indexOf(QStringLiteral("-->"), lt + 4);
            const qsizetype after = end < 0 ? html_.size() : end + 3;
            if (skipping_ < 0)
                out_ += QStringView(html_).mid(lt, after - lt);
            return after;
        }
        if (rest.size() > 1 && (rest[1] == QLatin1Char('!') || rest[1] == QLatin1Char('?'))) {
            // A declaration or processing instruction: opens nothing.
            const qsizetype end = htmlTagEnd(html_, lt);
            const qsizetype after = end < 0 ? html_.size() : end + 1;
            if (skipping_ < 0)
                out_ += QStringView(html_).mid(lt, after - lt);
            return after;
        }
        const auto [name, closing] = htmlTagName(html_, lt);
        const qsizetype end = htmlTagEnd(html_, lt);
        // No name follows, as in "a < b", or no ">" ends the tag. Only the "<" is consumed, and it
        // counts towards the run.
        if (name.isEmpty() || end < 0) {
            text(u"<");  // not a tag: Qt shows it as text
            return lt + 1;
        }
        const QStringView tag = QStringView(html_).mid(lt, end + 1 - lt);
        if (!isInlineElement(name))
            run_ = 0;  // a new line or box
        if (closing)
            closeTag(name, tag);
        else
            openTag(name, tag, tag.endsWith(u"/>"));
        return end + 1;
    }

    void openTag(const QString& name, QStringView tag, bool selfClosing)
    {
        // Only when the left-out cell is itself the innermost element. A cell of a table nested in
        // it finds more elements open, so the skipping goes on.
        if (skipping_ >= 0 && (isCell(name) || name == u"tr") && int(open_.size()) == skipping_ + 1)
            popTo(skipping_);  // the left-out cell ends without its close tag
        closeImplied(name);
        // The innermost table's counter is last. It is pushed while skipping too, because pop()
        // takes one off with a table.
        if (name == u"table")
            rowCells_.push_back(0);
        else if (name == u"tr" && !rowCells_.empty())
            rowCells_.back() = 0;
        if (isVoidElement(name) || selfClosing) {
            if (skipping_ < 0)
                out_ += tag;
            return;
        }
        // The size is the depth before this element: with maxDepth 64 the 64th open element is
        // kept and the 65th loses its tags.
        bool kept = skipping_ < 0 && int(open_.size()) < bounds_.maxDepth;
        // The counter moves only for cells met outside a skipped one. With maxColumns 64 the 65th
        // cell raises it to 65 and is left out, content included.
        if (skipping_ < 0 && isCell(name) && !rowCells_.empty() && ++rowCells_.back() > bounds_.maxColumns) {
            ++cutCells_;
            // The index this cell gets from the push below.
            skipping_ = int(open_.size());
            kept = false;
        } else if (skipping_ < 0 && !kept) {
            ++flattened_;
        }
        // Pushed even when dropped; otherwise its close tag would close an outer element of the
        // same name.
        open_.push_back({name, kept});
        if (kept)
            out_ += tag;
    }

    // The elements a new one closes without their close tags.
    void closeImplied(const QString& name)
    {
        // Looks at the innermost element only, so an li in a nested list leaves the outer li open.
        // The pops below write no close tag: it stays implied in the output.
        auto topIs = [this](auto... names) { return !open_.empty() && ((open_.back().name == names) || ...); };
        if ((name == u"p" && topIs(u"p")) || (name == u"li" && topIs(u"li")))
            pop();
        if (isCell(name) && topIs(u"td", u"th"))
            pop();
        // The cell goes first because it lies on top of its row.
        if (name == u"tr" || name == u"thead" || name == u"tbody" || name == u"tfoot") {
            if (topIs(u"td", u"th"))
                pop();
            if (topIs(u"tr"))
                pop();
        }
    }

    void closeTag(const QString& name, QStringView tag)
    {
        int found = int(open_.size()) - 1;
        while (found >= 0 && open_[found].name != name)
            --found;
        if (found < 0)
            return;  // a stray close tag: Qt ignores it too
        // Read before popTo() removes the entry.
        const bool kept = open_[found].kept;
        popTo(found);
        // Tested after popTo(), which may have ended the skipping: a "</tr>" that also closes a
        // left-out cell must still be written.
        if (kept && skipping_ < 0)
            out_ += tag;
    }

    // Closes the element at index and everything opened in it.
    void popTo(int index)
    {
        while (int(open_.size()) > index)
            pop();
    }

    void pop()
    {
        if (open_.back().name == u"table" && !rowCells_.empty())
            rowCells_.pop_back();
        open_.pop_back();
        // The left-out cell itself is gone: with skipping_ 5, the pop that leaves five elements
        // ends the skipping.
        if (skipping_ >= int(open_.size()))
            skipping_ = -1;
    }

    void text(QStringView text)
    {
        if (skipping_ >= 0)
            return;
        // A zero-width space would alter the code of a style sheet or script, so that is copied
        // uncounted.
        if (!open_.empty() && (open_.back().name == u"style" || open_.back().name == u"script")) {
            out_ += text;
            return;
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            out_ += c;
            if (c.isSpace() || c == zeroWidthSpace || c == QLatin1Char('-')) {
                run_ = 0;
                continue;
            }
            if (c == QLatin1Char('&')) {  // an entity is one character
                // Copied whole, so no break lands inside it: "&amp;" adds one to the run. Without
                // a ";" within ten characters the "&" is an ordinary character.
                const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i);
                if (semicolon > i && semicolon - i <= 10) {
                    out_ += text.mid(i + 1, semicolon - i);
                    i = semicolon;
                }
            } else if (c.isHighSurrogate() && i + 1 < text.size()) {
                // Both halves of a surrogate pair stay together and count once.
                out_ += text[++i];
            }
            // With a bound of 64, a word of 130 letters gets breaks after its 64th and 128th.
            if (++run_ >= bounds_.maxUnbrokenRun) {
                out_ += zeroWidthSpace;
                run_ = 0;
            }
        }
    }

    const QString& html_;
    const PanelTextBounds& bounds_;
    QString out_;
    std::vector<Open> open_;
    std::vector<int> rowCells_;
    // The left-out cell whose content is being skipped (its index in open_).
    int skipping_ = -1;
    // Lives across calls of text(), so a word divided by inline tags is still one run.
    int run_ = 0;
    int flattened_ = 0;
    int cutCells_ = 0;
};

}  // namespace

QString boundPanelSource(const QString& text, const PanelTextBounds& bounds)
{
    if (text.size() <= bounds.maxLength)
        return text;
    qsizetype cut = bounds.maxLength;
    // The last character kept must not be the first half of a surrogate pair.
    if (text[cut - 1].isHighSurrogate())
        --cut;
    // Never in the middle of a tag.
    const qsizetype lt = text.lastIndexOf(QLatin1Char('<'), cut - 1);
    // With cut at 100, a "<" at 95 and its ">" at 110, the cut moves back to 95. A "<" with no ">"
    // after it gives -1 and stays as text.
    if (lt >= 0 && text.indexOf(QLatin1Char('>'), lt) >= cut)
        cut = lt;
    base::appLog(QStringLiteral("[RichText] a panel text of %1 characters shown cut to %2").arg(text.size()).arg(cut),
                 base::LogLevel::warning);
    // The ellipsis comes on top of the bound, so the result can be one character longer than
    // maxLength.
    return text.left(cut) + QStringLiteral("…");
}

QString boundPanelHtml(const QString& html, const PanelTextBounds& bounds)
{
    return HtmlBounder(html, bounds).run();
}

}  // namespace corvanta::commerce
