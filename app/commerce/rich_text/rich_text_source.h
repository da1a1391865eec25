#pragma once
// What a panel text is (HTML, Markdown or plain text, never marked) and the
// HTML each renderer lays out from it.
//
//   QString html = noticeHtml(notice.content);    // Markdown converted, text wrapped

#include <QString>

namespace corvanta::commerce {

// The notice test: twelve Markdown patterns, the last one a table line.
bool looksLikeMarkdown(const QString& text);
// The knowledge test: eleven patterns, then more than three lines without "<".
bool isArticleMarkdown(const QString& text);
// Whether the text holds something that looks like an HTML tag.
bool looksLikeHtml(const QString& text);

// GitHub-flavoured Markdown (tables, strikethrough, permissive autolinks,
// task lists) to HTML, raw HTML passed through, with what the web adds
// (emoji short codes, heading ids, colour swatches). Task-list boxes
// become ☑ and ☐: the layout engine has no form controls.
QString markdownToHtml(const QString& markdown);

// Markdown converted, HTML as it is, anything else one paragraph.
QString noticeHtml(const QString& text);
QString articleHtml(const QString& text);

}  // namespace corvanta::commerce
