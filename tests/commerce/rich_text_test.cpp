// Panel texts: what counts as Markdown or HTML, how each renderer styles it,
// that nothing local is ever read, which links leave, and the notice's
// images against the panel stand-in.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include "commerce/rich_text/rich_text_images.h"
#include "commerce/rich_text/rich_text_source.h"
#include "commerce/rich_text/rich_text_styles.h"
#include "commerce/rich_text/rich_text_view.h"
#include "demo_panel.h"
#include "support/fake_url_opener.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"
#include "widgets/remote_image.h"
#include "widgets/theme.h"

namespace corvanta::commerce {
namespace {

TEST(RichTextSource, Classification)
{
    struct Case {
        const char* text;
        bool notice;   // looksLikeMarkdown
        bool article;  // isArticleMarkdown
        bool html;
    };
    // The two Markdown checks differ on purpose. Five plain lines are Markdown for an article but
    // not for a notice, while three are not for either; a lone table row is Markdown for a notice
    // only. A tag such as br settles the text as HTML, whatever its line count. A "<" followed by
    // a space opens no tag, so the comparison in the last row stays plain text.
    const Case cases[] = {
        {"", false, false, false},
        {"   \n  ", false, false, false},
        {"One <b>word</b> is bold", false, false, true},
        {"One word is bold", false, false, false},
        {"**Bold** first word", true, true, false},
        {"a\nb\nc\nd\ne", false, true, false},
        {"a\nb\nc", false, false, false},
        {"a\nb\nc\nd <br>", false, false, true},
        {"| a | b |", true, false, false},
        {"##### Small heading", true, true, false},
        {"- item", true, true, false},
        {"1. first", true, true, false},
        {"> quoted", true, true, false},
        {"---", true, true, false},
        {"```\ncode\n```", true, true, false},
        {"use `code` here", true, true, false},
        {"see [site](https://example.com)", true, true, false},
        {"an *emphasis*", true, true, false},
        {"<DIV>upper</DIV>", false, false, true},
        {"1 < 2 and 3 > 2", false, false, false},
    };
    for (const Case& c : cases) {
        // Names the failing text in the message, since every row runs through the same three
        // checks.
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(looksLikeMarkdown(text), c.notice);
        EXPECT_EQ(isArticleMarkdown(text), c.article);
        EXPECT_EQ(looksLikeHtml(text), c.html);
    }
}

// The renderers choose between three paths: HTML passes through unchanged, Markdown is converted,
// and anything else is wrapped in one paragraph as it stands. A null string therefore still gives
// an empty paragraph, and blanks are kept inside theirs.
TEST(RichTextSource, WhatEachRendererLaysOut)
{
    EXPECT_EQ(noticeHtml(QString()), QStringLiteral("<p></p>"));
    EXPECT_EQ(noticeHtml(QStringLiteral("  ")), QStringLiteral("<p>  </p>"));
    EXPECT_EQ(noticeHtml(QStringLiteral("One <b>word</b>")), QStringLiteral("One <b>word</b>"));
    EXPECT_EQ(noticeHtml(QStringLiteral("One word")), QStringLiteral("<p>One word</p>"));
    EXPECT_TRUE(noticeHtml(QStringLiteral("**Bold** word")).contains(QLatin1String("<strong>Bold</strong>")));
    // Five plain lines: a paragraph in a notice, Markdown (one paragraph) in an article.
    const QString five = QStringLiteral("a\nb\nc\nd\ne");
    EXPECT_EQ(noticeHtml(five), QStringLiteral("<p>") + five + QStringLiteral("</p>"));
    // Trimmed, so that a line break the converter may put after the paragraph doesn't count as a
    // difference.
    EXPECT_EQ(articleHtml(five).trimmed(), QStringLiteral("<p>a\nb\nc\nd\ne</p>"));
    EXPECT_TRUE(noticeHtml(QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |")).contains(QLatin1String("<table>")));
    // The same row of pipes is no table for an article: it fails the article's Markdown check and
    // keeps its pipes as text.
    EXPECT_EQ(articleHtml(QStringLiteral("| a | b |")), QStringLiteral("<p>| a | b |</p>"));
}

TEST(RichTextSource, MarkdownDialect)
{
    // One text holds all the features, and the checks look for pieces of the result, so the markup
    // between them is free to change. "#head" has no space after the sign and stands in mid-line,
    // so it must stay text beside the emoji.
    const QString html = markdownToHtml(QStringLiteral("- [x] done\n- [ ] open\n\n~~gone~~ https://example.com "
                                                       "<span class=\"raw\">kept</span>\n\n:smile: #head"));
    EXPECT_TRUE(html.contains(QStringLiteral("☑"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("☐")));
    // Qt's rich text has no form controls, so the boxes of a task list have to arrive as
    // characters.
    EXPECT_FALSE(html.contains(QLatin1String("<input")));
    EXPECT_TRUE(html.contains(QLatin1String("<del>gone</del>")));
    EXPECT_TRUE(html.contains(QLatin1String("<a href=\"https://example.com\">")));
    EXPECT_TRUE(html.contains(QLatin1String("<span class=\"raw\">kept</span>")));
    EXPECT_TRUE(html.contains(QStringLiteral("😄 #head"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QLatin1String(":smile:")));
}

// Compares whole results, unlike the dialect test, so an extra attribute or a lost space shows up
// as well.
TEST(RichTextSource, WebMarkdownExtras)
{
    struct Case {
        const char* markdown;
        const char* html;  // expected, trimmed
    };
    // Heading ids drop punctuation and turn each space into a hyphen: with the "&" gone, the two
    // spaces around it give "café--code". Repeated ids are numbered, skipping those in use: after
    // "a-1" and "a", another "a" can't be "a-1" and becomes "a-2". The colon that ends a failed
    // short code may open the next, as in "a:qq:smile:c". A swatch needs the whole code span to be
    // a colour: "#0a7" doubles its digits to #00aa77, while five digits, a channel of 300 or a
    // word before the colour leave the span alone.
    const Case cases[] = {
        {":smile: and :+1:", "<p>😄 and 👍</p>"},
        {":not_a_code: :smile", "<p>:not_a_code: :smile</p>"},
        {"a:qq:smile:c", "<p>a:qq😄c</p>"},
        {"`:smile:`", "<p><code>:smile:</code></p>"},
        {"```\n:smile: `#fff`\n```", "<pre><code>:smile: `#fff`\n</code></pre>"},
        {"# Hello, World!\n## Hello World\n### hello world", "<h1 id=\"hello-world\">Hello, World!</h1>\n"
                                                             "<h2 id=\"hello-world-1\">Hello World</h2>\n"
                                                             "<h3 id=\"hello-world-2\">hello world</h3>"},
        {"# a-1\n# a\n# a", "<h1 id=\"a-1\">a-1</h1>\n<h1 id=\"a\">a</h1>\n<h1 id=\"a-2\">a</h1>"},
        {"## Café & `code` *now*", "<h2 id=\"café--code-now\">Café &amp; <code>code</code> <em>now</em></h2>"},
        {"x <h2 id=\"own\">Own</h2>", "<p>x <h2 id=\"own\">Own</h2></p>"},
        {"`#0a7`", "<p><code><span style=\"color:#00aa77\">■</span>\u00a0#0a7</code></p>"},
        {"`#1E88E5`", "<p><code><span style=\"color:#1e88e5\">■</span>\u00a0#1E88E5</code></p>"},
        {"`rgb(255, 0, 0)`", "<p><code><span style=\"color:#ff0000\">■</span>\u00a0rgb(255, 0, 0)</code></p>"},
        {"`hsl(120, 100%, 50%)`", "<p><code><span style=\"color:#00ff00\">■</span>\u00a0hsl(120, 100%, 50%)</code></p>"},
        {"`#12345` `rgb(300, 0, 0)` `a #fff`", "<p><code>#12345</code> <code>rgb(300, 0, 0)</code> <code>a #fff</code></p>"},
        {"[Setup](#setup)", "<p><a href=\"#setup\">Setup</a></p>"},
    };
    for (const Case& c : cases) {
        const QString html = markdownToHtml(QString::fromUtf8(c.markdown)).trimmed();
        EXPECT_EQ(html.toStdString(), c.html) << c.markdown;
    }
}

// Texts built to make a backtracking matcher crawl: they must come back (a
// hang runs into the test's time-out); bench_commerce measures how fast.
TEST(RichTextSource, HostileTextsAreAnswered)
{
    // Holds QString rather than a literal because the texts are built by repetition, each about
    // 100,000 characters long.
    struct Case {
        QString text;
        bool notice;   // looksLikeMarkdown
        bool article;  // isArticleMarkdown
        bool html;
    };
    const Case cases[] = {
        {QStringLiteral("[]").repeated(50000), false, false, false},      // brackets, never a "(" for a link
        {QStringLiteral("**x").repeated(33334), true, true, false},       // bold from the first pair to the last
        {QStringLiteral("<a").repeated(50000), false, false, false},      // tags that never close
        {QStringLiteral("`").repeated(100000), true, true, false},        // a fence opens the text
        {QStringLiteral("*a").repeated(50000), true, true, false},        // "*a*" is emphasis
    };
    for (const Case& c : cases) {
        // Six characters are enough to tell the rows apart; the full text would flood the output.
        SCOPED_TRACE(c.text.left(6).toStdString());
        EXPECT_EQ(looksLikeMarkdown(c.text), c.notice);
        EXPECT_EQ(isArticleMarkdown(c.text), c.article);
        EXPECT_EQ(looksLikeHtml(c.text), c.html);
    }
}

// The first fragment holding text and its character format.
std::optional<QTextCharFormat> formatOf(const QTextDocument& doc, const QString& text)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            // A fragment is a run of characters sharing one format. Text that spans two formats,
            // such as a bold word and the plain one after it, is never found, so callers pass a
            // piece from within a single run.
            if (it.fragment().text().contains(text))
                return it.fragment().charFormat();
        }
    }
    return std::nullopt;
}

// Searches the text of the whole block, so a change of format inside it doesn't matter, unlike in
// formatOf. The first matching block wins; callers that dereference the result directly rely on
// the text being present.
std::optional<QTextBlockFormat> blockOf(const QTextDocument& doc, const QString& text)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.text().contains(text))
            return b.blockFormat();
    }
    return std::nullopt;
}

// The theme is looked up without a widget, which suits the views here that are built with no
// parent and no theme scope.
class RichTextRendering : public ::testing::Test {
protected:
    widgets::Theme theme = widgets::Theme::of(nullptr);
};

TEST_F(RichTextRendering, StrongIsBoldInThePrimaryColour)
{
    // Markdown's double stars become a strong element, and that element gets the primary colour.
    // The b element in the second half comes in as HTML, so the two must not share one style.
    NoticeRichText notice(QStringLiteral("**Bold** first word"));
    auto bold = formatOf(notice.document(), QStringLiteral("Bold"));
    ASSERT_TRUE(bold);
    EXPECT_GE(bold->fontWeight(), 700);
    // rgb() leaves out the alpha of both colours, so only red, green and blue are compared.
    EXPECT_EQ(bold->foreground().color().rgb(), theme.colors.primary.rgb());
    // A b element is bold and keeps the text colour.
    NoticeRichText html(QStringLiteral("One <b>word</b> here"));
    auto b = formatOf(html.document(), QStringLiteral("word"));
    ASSERT_TRUE(b);
    EXPECT_GE(b->fontWeight(), 700);
    EXPECT_NE(b->foreground().color().rgb(), theme.colors.primary.rgb());
}

TEST_F(RichTextRendering, ArticlesSpaceTheirBlocksWider)
{
    // Valid HTML for both renderers, so neither converts it and any difference in the blocks comes
    // from their styles alone.
    const QString text = QStringLiteral("<p>first</p><p>second</p><h5>small</h5>");
    NoticeRichText notice(text);
    ArticleRichText article(text);
    EXPECT_DOUBLE_EQ(blockOf(notice.document(), QStringLiteral("first"))->bottomMargin(), 8);
    EXPECT_DOUBLE_EQ(blockOf(article.document(), QStringLiteral("first"))->bottomMargin(), 12);
    // h5 is the article's alone.
    const auto articleH5 = blockOf(article.document(), QStringLiteral("small"));
    EXPECT_DOUBLE_EQ(articleH5->topMargin(), 10);
    EXPECT_DOUBLE_EQ(articleH5->bottomMargin(), 6);
    // The notice's margin for h5 isn't fixed here; it only has to differ from the article's 10.
    EXPECT_NE(blockOf(notice.document(), QStringLiteral("small"))->topMargin(), 10);
}

TEST_F(RichTextRendering, CodeIsMonospaceAndTasksShowTheirBoxes)
{
    NoticeRichText notice(QStringLiteral("Run `make all` now\n\n- [x] done\n- [ ] open"));
    auto code = formatOf(notice.document(), QStringLiteral("make all"));
    ASSERT_TRUE(code);
    ASSERT_FALSE(code->fontFamilies().toStringList().isEmpty());
    // The monospace family has to come first in the list, because Qt tries families in order and
    // falls back to a later one only if needed.
    EXPECT_EQ(code->fontFamilies().toStringList().first(), monospaceFamily());
    EXPECT_TRUE(notice.document().toPlainText().contains(QStringLiteral("☑")));
    EXPECT_TRUE(notice.document().toPlainText().contains(QStringLiteral("☐")));
}

// A list's text stands 16 in from its margin, as the panel's lists do, not Qt's 40.
TEST_F(RichTextRendering, ListsIndentBySixteen)
{
    NoticeRichText notice(QStringLiteral("- one\n  - nested"));
    ArticleRichText article(QStringLiteral("1. one\n2. two"));
    // heightForWidth has to run before the loop reads any line: it lays the text out at 400, and a
    // block without a layout has no first line to ask for x.
    for (RichTextView* view : std::initializer_list<RichTextView*>{&notice, &article}) {
        (void)view->heightForWidth(400);
        std::vector<double> starts;
        for (QTextBlock b = view->document().begin(); b.isValid(); b = b.next()) {
            if (b.textList())
                starts.push_back(b.layout()->lineAt(0).x());
        }
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[0], 32);
        // The notice's second item is nested one level deeper and starts at twice 32; the
        // article's second item is on the same level as its first, so it starts at 32 again.
        EXPECT_EQ(starts[1], view == &notice ? 64 : 32);
    }
}

// The same text is measured in both sizes. The upper bound of 200 shows that the hint follows the
// words, and the 13-pixel font must come out narrower than the 14-pixel one.
TEST_F(RichTextRendering, CompactTextIsAsWideAsItsContent)
{
    CompactRichText small(QStringLiteral("<p>Fast <strong>nodes</strong></p>"), true);
    CompactRichText normal(QStringLiteral("<p>Fast <strong>nodes</strong></p>"), false);
    EXPECT_GT(small.sizeHint().width(), 0);
    EXPECT_LT(small.sizeHint().width(), 200);
    EXPECT_LT(small.sizeHint().width(), normal.sizeHint().width());
    EXPECT_EQ(small.document().defaultFont().pixelSize(), 13);
    EXPECT_EQ(normal.document().defaultFont().pixelSize(), 14);
}

// Looks for an exact match in the lower 24 bits, with alpha masked out. Blended edge pixels don't
// count, but a plain area of the colour does; the scan stops at the first hit.
bool hasColour(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
        }
    }
    return false;
}

// Plants a pure red picture and a style sheet that paints text and background red, then refers to
// them in several ways. If either were read, red pixels would turn up in the grabbed view.
TEST_F(RichTextRendering, NothingLocalIsEverRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage red(60, 60, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const QString png = dir.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(red.save(png));
    QFile css(dir.filePath(QStringLiteral("red.css")));
    ASSERT_TRUE(css.open(QIODevice::WriteOnly));
    css.write("p, body { color: #ff0000; background-color: #ff0000; }");
    css.close();
    const QString fileUrl = QUrl::fromLocalFile(png).toString();
    const QString cssUrl = QUrl::fromLocalFile(css.fileName()).toString();
    const QString previous = QDir::currentPath();
    // A relative "red.png" would be looked up from the working directory, so that case proves
    // something only while this folder is the current one.
    QDir::setCurrent(dir.path());
    // Covers a file URL, an absolute path, a relative path and a Qt resource as image sources,
    // then a linked style sheet, a background in a style attribute and the background attribute of
    // a table.
    const QString texts[] = {
        QStringLiteral("<p>a <img src=\"%1\"> b</p>").arg(fileUrl),
        QStringLiteral("<p>a <img src=\"%1\"> b</p>").arg(png),
        QStringLiteral("<p>a <img src=\"red.png\"> b</p>"),
        QStringLiteral("<p>a <img src=\"qrc:/qt-project.org/styles/commonstyle/images/file-16.png\"> b</p>"),
        QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\"></head><body><p>text</p></body></html>").arg(cssUrl),
        QStringLiteral("<p style=\"background-image: url(%1)\">text</p>").arg(fileUrl),
        QStringLiteral("<table background=\"%1\"><tr><td>cell</td></tr></table>").arg(fileUrl),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        ArticleRichText article(text);
        CompactRichText compact(text, false);
        for (RichTextView* view : {static_cast<RichTextView*>(&article), static_cast<RichTextView*>(&compact)}) {
            // The view takes its own height for 300, but at least 40, so there is always an area
            // to grab even if the text comes out very low.
            view->resize(300, std::max(40, view->heightForWidth(300)));
            const QImage shot = view->grab().toImage();
            EXPECT_FALSE(hasColour(shot, qRgb(255, 0, 0)));
            // The image element takes no room without a network picture (a
            // shown 60-pixel picture would take over 90 with its table or line).
            EXPECT_LT(view->heightForWidth(300), 90);
        }
    }
    // The working directory belongs to the whole process, and the temporary folder is deleted when
    // the test ends, so later tests must not be left standing in it.
    QDir::setCurrent(previous);
}

TEST_F(RichTextRendering, OnlyWebLinksReachTheOpener)
{
    struct Case {
        const char* href;
        bool opens;
    };
    // The last row has no address at all: it becomes an anchor with only a name, which must not
    // react to a click either.
    const Case cases[] = {
        {"https://example.com/a", true}, {"http://example.com/b", true}, {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},   {"/relative/page", false},     {"mailto:a@b.c", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.href ? c.href : "(no href)");
        // A new opener for each row starts with an empty list, so the count after the click
        // belongs to this link alone.
        test::FakeUrlOpener opener;
        const QString html = c.href ? QStringLiteral("<a href=\"%1\">LinkLinkLinkLink</a>").arg(QString::fromUtf8(c.href))
                                    : QStringLiteral("<a name=\"x\">LinkLinkLinkLink</a>");
        ArticleRichText article(html);
        article.resize(300, article.heightForWidth(300));
        article.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&article));
        // The link is the only text and long enough to reach past x = 20, so a click there at half
        // height lands on it.
        QTest::mouseClick(&article, Qt::LeftButton, {}, QPoint(20, article.height() / 2));
        // An ASSERT, because the check below reads the first entry and must not run on an empty
        // list.
        ASSERT_EQ(opener.opened.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_EQ(opener.opened[0], QUrl(QString::fromUtf8(c.href)));
        }
    }
}

// A "#id" link scrolls the page to that heading and leaves nothing to the browser.
TEST_F(RichTextRendering, HeadingLinksScrollToTheHeading)
{
    test::FakeUrlOpener opener;
    QString text = QStringLiteral("[Go to the end of it](#the-end)\n\n");
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("Paragraph %1.\n\n").arg(i);
    text += QStringLiteral("## The end\n\n");
    // The text after the heading gives the page enough length to bring the heading to the top
    // edge. Without it the scroll bar could hit its maximum first and the exact position below
    // would not be reached.
    for (int i = 0; i < 20; ++i)
        text += QStringLiteral("Last words %1.\n\n").arg(i);
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // The 30 above the notice makes its coordinates differ from the page's, so a scroll that
    // forgot to convert between them would end up 30 short.
    column->setContentsMargins(0, 30, 0, 0);
    auto* notice = buildNoticeRichText(text);
    column->addWidget(notice);
    area.setWidget(page);
    area.resize(300, 200);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    const std::optional<double> top = notice->anchorTop(QStringLiteral("the-end"));
    ASSERT_TRUE(top);
    // The viewport is 200 high, so a heading below 400 can't be in view before the click.
    EXPECT_GT(*top, 400);
    ASSERT_EQ(area.verticalScrollBar()->value(), 0);
    // Hits the first line, where the link stands; the notice's own top is at 0 in these
    // coordinates.
    QTest::mouseClick(notice, Qt::LeftButton, {}, QPoint(20, 8));
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(area.verticalScrollBar()->value(), 30 + int(*top));
    // A name no heading has leaves the page where it is.
    EXPECT_FALSE(notice->scrollToAnchor(QStringLiteral("nowhere")));
    EXPECT_EQ(area.verticalScrollBar()->value(), 30 + int(*top));
}

// Installs its own image loader for the length of a test. The destructor body runs before the
// members are destroyed, so the old loader is back in place before this one goes; previous_ is
// declared last, so the loader already exists when the constructor installs it.
class NoticeImages : public ::testing::Test {
protected:
    NoticeImages() : previous_(widgets::setRemoteImageLoader(&loader)) {}
    ~NoticeImages() override { widgets::setRemoteImageLoader(previous_); }

    // A notice of one image, laid out at width until its image settles.
    std::unique_ptr<NoticeRichText> notice(const QString& src, const QString& alt = {}, bool settle = true)
    {
        // The tag is left open so that alt can still be added; the closing bracket comes with the
        // end of the paragraph.
        QString img = QStringLiteral("<img src=\"%1\"").arg(src);
        if (!alt.isEmpty())
            img += QStringLiteral(" alt=\"%1\"").arg(alt);
        auto view = std::make_unique<NoticeRichText>(QStringLiteral("<p>") + img + QStringLiteral("></p>"));
        view->resize(width, 100);
        (void)view->heightForWidth(width);
        // Settled means loaded or failed. Callers whose image never finishes pass false, since
        // this wait could not succeed for them.
        if (settle) {
            EXPECT_TRUE(test::processEventsUntil([&] { return view->loadingImages() == 0; }));
        }
        return view;
    }

    test::VirtualClock clock;
    standins::DemoPanel panel;
    widgets::RemoteImageLoader loader;
    // Half of the banner's own width of 690, so its height of 300 scales to exactly 150.
    const int width = 345;

private:
    widgets::RemoteImageLoader* previous_;
};

// Images are found again by their source address. The second height asks the same settled view for
// another width, so the picture must be scaled anew from its own proportions: 300 high at 690.
TEST_F(NoticeImages, APictureFillsTheWidth)
{
    const QString src = panel.url(QStringLiteral("/images/banner-1.png"));
    auto view = notice(src);
    ASSERT_TRUE(view->imageAt(src));
    EXPECT_TRUE(view->imageAt(src)->isLoaded());
    // 690 x 300 at 345 wide, 8 above and below; the line adds nothing.
    EXPECT_NEAR(view->heightForWidth(width), 150 + 16, 3);
    EXPECT_NEAR(view->heightForWidth(690), 300 + 16, 3);
}

// Three addresses that end in the failed state, each with and without alt text. The minimum adds
// up to 72; the maximum of 130 makes sure the box stays a small row and takes no picture-sized
// room.
TEST_F(NoticeImages, FailuresShowTheFailureBox)
{
    EXPECT_EQ(imageFailureText({}), QStringLiteral("图片加载失败"));
    EXPECT_EQ(imageFailureText(QStringLiteral("Logo")), QStringLiteral("图片加载失败: Logo"));
    for (const char* path : {"/images/missing.png", "/images/corrupt.png", "/images/huge.png"}) {
        for (const QString& alt : {QString(), QStringLiteral("Logo")}) {
            SCOPED_TRACE(std::string(path) + " alt " + alt.toStdString());
            const QString src = panel.url(QString::fromLatin1(path));
            auto view = notice(src, alt);
            ASSERT_TRUE(view->imageAt(src));
            EXPECT_TRUE(view->imageAt(src)->isFailed());
            // 16 around a row of at least 24, 8 above and below.
            EXPECT_GE(view->heightForWidth(width), 24 + 32 + 16);
            EXPECT_LT(view->heightForWidth(width), 130);
        }
    }
    // No src: nothing at all.
    NoticeRichText empty(QStringLiteral("<p><img alt=\"x\"></p>"));
    EXPECT_LT(empty.heightForWidth(width), 30);
}

TEST_F(NoticeImages, ABodyThatNeverEndsShowsTheIndicator)
{
    // Scripted before the notice exists, so the request can't be answered in the normal way first.
    panel.server().script("/images/stuck.png", standins::PanelScript::neverAnswer());
    const QString src = panel.url(QStringLiteral("/images/stuck.png"));
    auto view = notice(src, {}, false);
    ASSERT_TRUE(test::processEventsUntil([&] { return !panel.server().requestsFor("/images/stuck.png").empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->loadingImages(), 1);
    // The ring (40) in a box with 32 around it, 8 above and below.
    EXPECT_NEAR(view->heightForWidth(width), 40 + 64 + 16, 3);
}

}  // namespace
}  // namespace corvanta::commerce
