// What a panel text may cost to lay out: runs given break opportunities,
// nesting flattened, wide table rows and long texts cut; an ordinary text
// unchanged.

#include <gtest/gtest.h>

#include <QTextDocument>

#include "commerce/rich_text/rich_text_bounds.h"
#include "commerce/rich_text/rich_text_view.h"

namespace corvanta::commerce {
namespace {

// Feeds small texts with tight limits through the two bounding functions and compares the exact
// result, then gives huge texts to the view builders and measures what they lay out.
// boundPanelSource shortens the source text, while boundPanelHtml adds breaks and drops tags and
// cells in HTML. The last test uses the real limits and shows that the builders apply them.
TEST(RichTextBounds, HtmlWithinTheBounds)
{
    // Tiny limits keep the cases readable. maxLength has no effect here: ten letters pass through
    // whole, since length is cut by boundPanelSource.
    const PanelTextBounds small{.maxLength = 8, .maxDepth = 3, .maxColumns = 2, .maxUnbrokenRun = 4};
    struct Case {
        const char* name;
        QString html;
        QString bounded;
    };
    // A zero-width space: it lets a line break there without showing.
    const QString z(QChar(0x200B));
    // With runs of 4, ten letters become 4 + 4 + 2 with two breaks between. At depth 3 the i and b
    // tags inside three divs go, but their text stays. With 2 columns the third cell goes together
    // with its content, and the count starts again at each row.
    const Case cases[] = {
        {"ordinary text", "<p>Hi <b>you</b> a-bc</p>", "<p>Hi <b>you</b> a-bc</p>"},
        {"a long run", "<p>aaaaaaaaaa</p>", "<p>aaaa" + z + "aaaa" + z + "aa</p>"},
        {"an entity is one character", "&amp;&lt;&gt;&amp;b", "&amp;&lt;&gt;&amp;" + z + "b"},
        {"attributes untouched", "<a href=\"https://x.test/aaaaaaaa\">ab</a>", "<a href=\"https://x.test/aaaaaaaa\">ab</a>"},
        {"a style sheet untouched", "<style>p{margin:0px}</style>", "<style>p{margin:0px}</style>"},
        {"nesting flattened", "<div><div><div><i><b>d</b></i></div></div></div>", "<div><div><div>d</div></div></div>"},
        {"unclosed paragraphs stay", "<p>a<p>b<p>c<p>d<p>e", "<p>a<p>b<p>c<p>d<p>e"},
        {"void elements open nothing", "<div><br><img src=\"x\"><hr><b>b</b></div>",
         "<div><br><img src=\"x\"><hr><b>b</b></div>"},
        {"a comment passes", "<!-- <div><div> -->x", "<!-- <div><div> -->x"},
        {"a lone angle bracket is text", "1 < 2", "1 < 2"},
        {"wide rows cut", "<table><tr><td>1</td><th>2</th><td><b>3</b></td></tr><tr><td>4</td><td>5</td><td>6</td></tr></table>",
         "<table><tr><td>1</td><th>2</th></tr><tr><td>4</td><td>5</td></tr></table>"},
        {"cells without close tags", "<table><tr><td>1<td>2<td>3<tr><td>4<td>5<td>6</table>x",
         "<table><tr><td>1<td>2<tr><td>4<td>5</table>x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(boundPanelHtml(c.html, small), c.bounded);
    }
}

TEST(RichTextBounds, SourceCutOutsideTags)
{
    // The cut falls after 8 UTF-16 units, and a text of exactly 8 is left alone. In the third case
    // it would land inside <b>, so it moves back to 6; in the last it would split the emoji's two
    // units, so it moves back to 7.
    const PanelTextBounds eight{.maxLength = 8};
    EXPECT_EQ(boundPanelSource(QStringLiteral("abcdefgh"), eight), QStringLiteral("abcdefgh"));
    EXPECT_EQ(boundPanelSource(QStringLiteral("abcdefghij"), eight), QStringLiteral("abcdefgh…"));
    EXPECT_EQ(boundPanelSource(QStringLiteral("abcdef<b>gh</b>"), eight), QStringLiteral("abcdef…"));
    EXPECT_EQ(boundPanelSource(QStringLiteral("abcdefg😀x"), eight), QStringLiteral("abcdefg…")) << "no half pair";
}

TEST(RichTextBounds, EveryRendererLaysOutABoundedText)
{
    const QString line(1'000'000, QLatin1Char('a'));
    QString nested;
    for (int i = 0; i < 10'000; ++i)
        nested += QStringLiteral("<div>");
    nested += QStringLiteral("d");
    for (int i = 0; i < 10'000; ++i)
        nested += QStringLiteral("</div>");
    // The line of dashes needs as many cells as the header, or Markdown wouldn't read it as a
    // table.
    const QString markdownTable = QStringLiteral("# T\n\n") + QStringLiteral("|h").repeated(10'000) +
                                  QStringLiteral("|\n") + QStringLiteral("|---").repeated(10'000) + QStringLiteral("|\n");
    const QString htmlTable = QStringLiteral("<table><tr>") + QStringLiteral("<td>c</td>").repeated(10'000) +
                              QStringLiteral("</tr></table>");
    std::unique_ptr<RichTextView> notice(buildNoticeRichText(line));
    std::unique_ptr<RichTextView> plan(buildCompactRichText(nested, false));
    std::unique_ptr<RichTextView> article(buildArticleRichText(markdownTable));
    std::unique_ptr<RichTextView> wideNotice(buildNoticeRichText(htmlTable));
    // The kept text, one break for each full run in it, and 2 more for the ellipsis and the final
    // paragraph separator that characterCount() includes.
    const qsizetype limit = panelTextBounds.maxLength + panelTextBounds.maxLength / panelTextBounds.maxUnbrokenRun + 2;
    EXPECT_LE(notice->document().characterCount(), limit);
    EXPECT_TRUE(notice->document().toPlainText().endsWith(QStringLiteral("…")));
    EXPECT_LE(plan->html().count(QStringLiteral("<div>")), panelTextBounds.maxDepth);
    // The table has a single header row, so the number of header cells equals the number of
    // columns kept.
    EXPECT_EQ(article->html().count(QStringLiteral("<th>")), panelTextBounds.maxColumns);
    // Matched without the closing bracket, so cells written with attributes count too.
    EXPECT_EQ(wideNotice->html().count(QStringLiteral("<td")), panelTextBounds.maxColumns);
}

}  // namespace
}  // namespace corvanta::commerce
