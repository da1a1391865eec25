/*
 * Shows an illustration with a wrapped message under it, the pair centred vertically while there
 * is room. The constructor settles once whether the given file can be drawn, and paintEvent picks
 * the source from that flag. Text arrives through setText, which hands showText to followText so
 * that later changes take the same route: store, new size hint, repaint. sizeHint and paintEvent
 * share the same measurements, so a change to one needs the other.
 */
#include "widgets/empty_state_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QSvgRenderer>

#include "widgets/locale_texts.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

namespace {

// An empty tray under a soft disc; %1 to %4 are the theme's colours.
constexpr char fallbackSvg[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 160 160">
  <circle cx="80" cy="76" r="64" fill="%1"/>
  <rect x="40" y="44" width="80" height="60" rx="8" fill="%2" stroke="%3" stroke-width="3"/>
  <rect x="52" y="58" width="40" height="6" rx="3" fill="%3"/>
  <rect x="52" y="72" width="56" height="6" rx="3" fill="%4"/>
  <rect x="52" y="86" width="30" height="6" rx="3" fill="%4"/>
  <ellipse cx="80" cy="138" rx="44" ry="6" fill="%4" opacity="0.5"/>
</svg>)svg";

// An absolute path is returned untouched. A relative one is looked for beside the executable, then
// in the working directory, and comes back unchanged when neither has it, so the caller still has
// to test for existence.
QString findAsset(const QString& path)
{
    if (QFileInfo(path).isAbsolute())
        return path;
    for (const QString& base : {QCoreApplication::applicationDirPath(), QDir::currentPath()}) {
        const QString candidate = QDir(base).filePath(path);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return path;
}

}  // namespace

EmptyStateView::EmptyStateView(const QString& illustrationPath, const l10n::Text& text, QWidget* parent,
                               EmptyStateStyle style)
    : QWidget(parent), renderer_(new QSvgRenderer(this)), style_(style)
{
    const QString file = findAsset(illustrationPath);
    // An empty path would resolve to the base directory, which exists, so it is ruled out first.
    // The order matters: load runs last, and its failure also leaves own_ false.
    own_ = !illustrationPath.isEmpty() && QFileInfo::exists(file) && renderer_->load(file);
    setText(text);
}

void EmptyStateView::setText(const l10n::Text& text)
{
    showText(text);
    followText(
        this, "text", text, [this] { return text_; }, [this](const QString& next) { showText(next); });
}

void EmptyStateView::showText(const QString& text)
{
    text_ = text;
    updateGeometry();
    update();
}

QSize EmptyStateView::sizeHint() const
{
    const QFontMetricsF fm(Theme::of(this).text.bodyLarge.font());
    // The height of 1e4 leaves the text free to wrap into as many lines as it needs; the width
    // alone limits it.
    const QRectF r = fm.boundingRect(QRectF(0, 0, style_.maxTextWidth, 1e4), Qt::AlignHCenter | Qt::TextWordWrap, text_);
    return {std::max(style_.illustrationSize, static_cast<int>(std::ceil(r.width()))),
            style_.illustrationSize + style_.gap + static_cast<int>(std::ceil(r.height()))};
}

void EmptyStateView::paintEvent(QPaintEvent*)
{
    const Theme& t = Theme::of(this);
    const ColorScheme& c = t.colors;
    QSvgRenderer* art = renderer_;
    if (!own_) {
        // The kit's own drawing follows the theme: rebuilt when it changes.
        if (!fallback_ || fallbackKey_ != c.primary.rgba() + c.surface.rgba()) {
            // The old renderer is a child of this view, so without the delete each theme change
            // would keep one more alive until the view goes.
            delete fallback_;
            const QString svg = QString::fromLatin1(fallbackSvg)
                                    .arg(c.surfaceContainerHigh.name(), c.surfaceContainerLowest.name(),
                                         c.primary.name(), c.outlineVariant.name());
            fallback_ = new QSvgRenderer(svg.toUtf8(), this);
            fallbackKey_ = c.primary.rgba() + c.surface.rgba();
        }
        art = fallback_;
    }
    const QSize hint = sizeHint();
    // With the default style and a 24 px text the hint is 160 + 16 + 24 = 200 high; in a 400 px
    // view the drawing starts at 100 and the text at 276. A view lower than the hint starts at 0
    // and loses the bottom instead of the top.
    const double top = std::max(0.0, (height() - hint.height()) / 2.0);
    const double s = style_.illustrationSize;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    art->render(&p, QRectF((width() - s) / 2, top, s, s));
    p.setFont(t.text.bodyLarge.font());
    p.setPen(c.onSurfaceVariant);
    const double w = std::min<double>(style_.maxTextWidth, width());
    p.drawText(QRectF((width() - w) / 2, top + s + style_.gap, w, height()), Qt::AlignHCenter | Qt::TextWordWrap,
               text_);
}

}  // namespace corvanta::widgets
