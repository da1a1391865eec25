/*
 * Builds CSS text for Qt's rich text from the colours and text sizes of a theme. Notices and
 * articles share one sheet builder, in which a flag picks the roomier article spacing; the compact
 * kind has a short sheet of its own. Small helpers write colours, pixel sizes and heading rules in
 * a form Qt's CSS parser reads. Apart from the monospace family, which is looked up once and kept,
 * nothing is stored here, so a changed theme needs a new sheet. Colours that the renderer paints
 * by itself are returned separately.
 */
#include "commerce/rich_text/rich_text_styles.h"

#include <QFontDatabase>
#include <QStringList>

namespace corvanta::commerce {

namespace {

using widgets::Theme;
using widgets::withAlpha;

QString css(const QColor& c)
{
    // The alpha is written as a whole percentage, so 0.3 becomes 30%, and finer steps are rounded
    // away.
    return QStringLiteral("rgba(%1, %2, %3, %4%)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(qRound(c.alphaF() * 100));
}

QString css(const QColor& c, double opacity)
{
    return css(withAlpha(c, opacity));
}

// Four significant digits, with no trailing zeros: 14 gives "14px" and 16.125 gives "16.12px". The
// 'g' format turns to exponent notation from 10000 on, which is no use as a pixel size, so values
// must stay below that.
QString px(double v)
{
    return QString::number(v, 'g', 4) + QStringLiteral("px");
}

// A heading's rule: the theme style's size, or the fallback without one.
QString headingRule(const char* tag, double size, double fallback, const Theme& t, double top, double bottom)
{
    // One arg call fills all five places at once, so a percent sign inside an inserted colour is
    // not taken for a place marker. A theme size of 0 or less counts as unset and selects the
    // fallback.
    return QStringLiteral("%1 { font-size: %2; font-weight: 700; color: %3; margin-top: %4; margin-bottom: %5; }\n")
        .arg(QLatin1String(tag), px(size > 0 ? size : fallback), css(t.colors.onSurface), px(top), px(bottom));
}

// The notice and knowledge tables; knowledge values where they differ.
QString sharedSheet(const Theme& t, bool article)
{
    // Where a value depends on the article flag, the first choice is the article's: paragraphs end
    // with 12 pixels there and 8 in notices.
    const auto& c = t.colors;
    const QString border = css(c.outline, 0.3);
    const QString mono = QStringLiteral("'%1', monospace").arg(monospaceFamily());
    QStringList s;
    s << QStringLiteral("body { margin: 0px; font-size: %1; color: %2; line-height: 160%; }")
             .arg(px(14 * t.textScale), css(c.onSurface));
    s << QStringLiteral("a { color: %1; text-decoration: underline; font-weight: 500; }").arg(css(c.primary));
    s << QStringLiteral("p { margin-top: 0px; margin-bottom: %1; line-height: 160%; }").arg(px(article ? 12 : 8));
    s << QStringLiteral("strong { font-weight: 700; color: %1; }").arg(css(c.primary));
    s << QStringLiteral("b { font-weight: 700; }");
    s << headingRule("h1", t.text.headlineSmall.size, 24, t, article ? 24 : 16, article ? 12 : 8);
    s << headingRule("h2", t.text.titleLarge.size, 20, t, article ? 20 : 12, article ? 10 : 6);
    s << headingRule("h3", t.text.titleMedium.size, 16, t, article ? 16 : 8, article ? 8 : 4);
    s << headingRule("h4", t.text.titleSmall.size, 14, t, article ? 12 : 8, article ? 6 : 4);
    // Notices get no h5 or h6 rule, so those headings keep Qt's own look there.
    if (article) {
        s << headingRule("h5", t.text.bodyLarge.size, 13, t, 10, 6);
        s << headingRule("h6", t.text.bodyMedium.size, 12, t, 8, 4);
    }
    s << QStringLiteral("ul, ol { margin-left: 16px; margin-top: 8px; margin-bottom: 8px; }");
    s << QStringLiteral("li { margin-bottom: 4px; line-height: 160%; }");
    // Qt's tables take border width, style and colour one by one.
    s << QStringLiteral("table { margin-top: 12px; margin-bottom: 12px; border-width: 1px; border-style: solid; "
                        "border-color: %1; border-collapse: collapse; }")
             .arg(border);
    // Qt paints no row or head-group background: the header cells carry it.
    s << QStringLiteral("thead { background-color: %1; }").arg(css(c.surfaceContainerHighest, 0.5));
    s << QStringLiteral("th { padding-left: 12px; padding-right: 12px; padding-top: 8px; padding-bottom: 8px; "
                        "border: 1px solid %1; font-weight: 700; background-color: %2; }")
             .arg(border, css(c.primaryContainer, 0.3));
    s << QStringLiteral("td { padding-left: 12px; padding-right: 12px; padding-top: 8px; padding-bottom: 8px; "
                        "border: 1px solid %1; }")
             .arg(border);
    // Inline code is 13 pixels times the text scale, one step below the 14 of the body. The rule
    // for code inside pre repeats this size, so change both together.
    s << QStringLiteral("code { background-color: %1; font-size: %2; font-family: %3; }")
             .arg(css(c.surfaceContainerHighest, 0.5), px(13 * t.textScale), mono);
    s << QStringLiteral("pre { margin-top: 12px; margin-bottom: 12px; background-color: %1; font-family: %2; }")
             .arg(css(c.surfaceContainerHighest, 0.3), mono);
    // Code inside pre is set on the block's own fill.
    s << QStringLiteral("pre code { background-color: transparent; font-size: %1; }").arg(px(13 * t.textScale));
    // The quote's padding is part of its margin; the renderer paints the bar.
    s << QStringLiteral("blockquote { margin-left: 28px; margin-right: 0px; margin-top: 8px; margin-bottom: 8px; "
                        "color: %1; font-style: italic; }")
             .arg(css(c.onSurfaceVariant));
    s << QStringLiteral("hr { margin-top: 16px; margin-bottom: 16px; }");
    s << QStringLiteral("img { margin-top: 8px; margin-bottom: 8px; }");
    return s.join(QLatin1Char('\n'));
}

}  // namespace

QString monospaceFamily()
{
    // Runs once, on the first call, because listing the installed families is slow enough to avoid
    // for each sheet. A font installed later is not noticed until the program restarts. The font
    // database needs a running QGuiApplication, so this must not be called during static
    // initialisation.
    static const QString family = [] {
        const QString wanted = QStringLiteral("JetBrains Mono");
        if (QFontDatabase::families().contains(wanted))
            return wanted;
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return family;
}

QString noticeStyleSheet(const Theme& theme)
{
    return sharedSheet(theme, false);
}

QString articleStyleSheet(const Theme& theme)
{
    return sharedSheet(theme, true);
}

QString compactStyleSheet(const Theme& theme, bool compact)
{
    const auto& c = theme.colors;
    // Both the body and the list items use this size. With compact set and a text scale of 1.5 it
    // is 13 * 1.5, or 19.5px.
    const QString size = px(bodyTextSize(RichTextKind::compact, compact) * theme.textScale);
    QStringList s;
    s << QStringLiteral("body { margin: 0px; color: %1; font-size: %2; font-family: '%3'; line-height: 120%; }")
             .arg(css(c.onSurfaceVariant), size, theme.text.bodyMedium.font().family());
    s << QStringLiteral("p { margin-top: 0px; margin-bottom: 2px; line-height: 120%; }");
    s << QStringLiteral("ul { margin-left: 6px; margin-top: 2px; margin-bottom: 2px; }");
    s << QStringLiteral("li { margin-bottom: 1px; font-size: %1; line-height: 120%; }").arg(size);
    s << QStringLiteral("strong { font-weight: 700; color: %1; }").arg(css(c.primary));
    s << QStringLiteral("a { color: %1; text-decoration: underline; }").arg(css(c.primary));
    return s.join(QLatin1Char('\n'));
}

RichTextDecorations decorationsFor(const Theme& theme)
{
    // Only the colours come from the theme. The bar's width of 4 and offset of 12 are the struct's
    // defaults, and with 12 more after the bar they fill the blockquote's left margin of 28.
    // Changing one of these means changing the margin as well.
    RichTextDecorations d;
    d.quoteBar = withAlpha(theme.colors.primary, 0.5);
    d.rule = withAlpha(theme.colors.outline, 0.5);
    return d;
}

double bodyTextSize(RichTextKind kind, bool compact)
{
    // The condition is the whole "kind is compact and the flag is set"; the flag has no effect on
    // notices and articles.
    return kind == RichTextKind::compact && compact ? 13 : 14;
}

}  // namespace corvanta::commerce
