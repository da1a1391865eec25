/*
 * Decides whether a panel text is Markdown, HTML or plain text, and returns HTML for it in each
 * case. The notice and article paths take the same three steps and differ only in their Markdown
 * test, which runs before the HTML test. The conversion collects md4c's output in a byte array,
 * swaps the task-list boxes for characters, then adds the web extras. The patterns are static,
 * compiled on first use and shared by later calls.
 */
#include "commerce/rich_text/rich_text_source.h"

#include <array>

#include <QRegularExpression>
#include <md4c-html.h>

#include "commerce/rich_text/rich_text_extras.h"

namespace corvanta::commerce {

namespace {

QRegularExpression multiLine(const char* pattern)
{
    QRegularExpression re(QString::fromLatin1(pattern), QRegularExpression::MultilineOption);
    re.optimize();
    return re;
}

// Shared by both tests, in the order they are tried.
const std::array<QRegularExpression, 11>& markdownPatterns()
{
    static const std::array<QRegularExpression, 11> patterns{
        multiLine(R"(^#{1,6}\s)"),     multiLine(R"(\*\*.*\*\*)"),   multiLine(R"(\*[^*\n]+\*)"),
        multiLine(R"(\[.*?\]\(.*?\))"), multiLine(R"(!\[.*?\]\(.*?\))"), multiLine(R"(^[-*+]\s)"),
        multiLine(R"(^\d+\.\s)"),      multiLine(R"(^---+$)"),       multiLine(R"(^```)"),
        multiLine(R"(`[^`]+`)"),       multiLine(R"(^>\s)"),
    };
    return patterns;
}

bool anyPattern(const QString& text)
{
    for (const QRegularExpression& re : markdownPatterns()) {
        if (re.match(text).hasMatch())
            return true;
    }
    return false;
}

QString paragraph(const QString& text)
{
    return QStringLiteral("<p>") + text + QStringLiteral("</p>");
}

// md4c hands over its output in pieces, calling this many times; a piece has no terminating zero,
// so its size must be used. The out pointer is the byte array given to md_html.
void appendHtml(const MD_CHAR* text, MD_SIZE size, void* out)
{
    static_cast<QByteArray*>(out)->append(text, qsizetype(size));
}

}  // namespace

bool looksLikeMarkdown(const QString& text)
{
    if (text.trimmed().isEmpty())
        return false;
    static const QRegularExpression tableLine = multiLine(R"(^\|.*\|$)");
    return anyPattern(text) || tableLine.match(text).hasMatch();
}

bool isArticleMarkdown(const QString& text)
{
    if (text.trimmed().isEmpty())
        return false;
    if (anyPattern(text))
        return true;
    // Four lines are needed: "a\nb\nc\nd" splits into 4 parts and passes, while three lines give 3
    // and fail. An empty last line counts too.
    return text.split(QLatin1Char('\n')).size() > 3 && !text.contains(QLatin1Char('<'));
}

bool looksLikeHtml(const QString& text)
{
    static const QRegularExpression tag(QStringLiteral(R"(<[a-z][\s\S]*>)"), QRegularExpression::CaseInsensitiveOption);
    return tag.match(text).hasMatch();
}

QString markdownToHtml(const QString& markdown)
{
    const QByteArray source = markdown.toUtf8();
    QByteArray html;
    html.reserve(source.size() * 2);
    md_html(source.constData(), MD_SIZE(source.size()), appendHtml, &html, MD_DIALECT_GITHUB, 0);
    QString out = QString::fromUtf8(html);
    static const QRegularExpression checkbox(QStringLiteral(R"(<input\b[^>]*\btype="checkbox"[^>]*>)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression checked(QStringLiteral(R"(\bchecked\b)"));
    QString result;
    result.reserve(out.size());
    // Marks where the uncopied text starts. For a box found at 4 to 30, characters 0 to 3 are
    // copied, the symbol is added, and copying resumes at 30.
    qsizetype at = 0;
    for (auto it = checkbox.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += QStringView(out).mid(at, m.capturedStart() - at);
        result += checked.match(m.captured()).hasMatch() ? QStringLiteral("☑ ") : QStringLiteral("☐ ");
        at = m.capturedEnd();
    }
    result += QStringView(out).mid(at);
    return addWebMarkdownExtras(result);
}

QString noticeHtml(const QString& text)
{
    if (looksLikeMarkdown(text))
        return markdownToHtml(text);
    if (looksLikeHtml(text))
        return text;
    return paragraph(text);
}

QString articleHtml(const QString& text)
{
    if (isArticleMarkdown(text))
        return markdownToHtml(text);
    if (looksLikeHtml(text))
        return text;
    return paragraph(text);
}

}  // namespace corvanta::commerce
