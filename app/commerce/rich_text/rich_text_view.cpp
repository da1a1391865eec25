/*
 * Shows a panel text as a widget that owns, lays out and paints its own text document. The
 * constructor bounds the HTML, registers the image handler and builds the document; a theme change
 * or a move to another theme scope builds it again. Layout is lazy: a build or a changed picture
 * only marks the width as stale, and measuring, painting and hit-testing first lay the text out at
 * the width they need. Style sheets and the documents that import HTML are cached per kind and
 * compact flag, and shared by the views. Link clicks either scroll an enclosing scroll area or go
 * to the URL opener.
 */
#include "commerce/rich_text/rich_text_view.h"

#include <cmath>
#include <memory>
#include <optional>

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

#include "commerce/rich_text/rich_text_bounds.h"
#include "commerce/rich_text/rich_text_images.h"
#include "commerce/rich_text/rich_text_source.h"
#include "platform/url_opener.h"
#include "widgets/theme_scope.h"

namespace corvanta::commerce {

namespace {

using widgets::Theme;

// The panel decides what a text holds, not what it may read: every resource
// it names (style sheets, images, anything) is empty. An empty value, not an
// invalid one: an invalid one sends Qt on to its own providers, which read
// files.
class PanelDocument final : public QTextDocument {
public:
    // With no margin, document coordinates equal widget coordinates, and the painting, the anchor
    // lookup and the hit tests rely on that by applying no offset.
    PanelDocument()
    {
        setResourceProvider([](const QUrl&) { return QVariant(QByteArray()); });
        setDocumentMargin(0);
        setUndoRedoEnabled(false);
    }

protected:
    QVariant loadResource(int, const QUrl&) override { return QVariant(QByteArray()); }
};

QString makeSheet(RichTextKind kind, const Theme& theme, bool compact)
{
    switch (kind) {
    case RichTextKind::notice:
        return noticeStyleSheet(theme);
    case RichTextKind::article:
        return articleStyleSheet(theme);
    case RichTextKind::compact:
        break;
    }
    return compactStyleSheet(theme, compact);
}

// A page shows dozens of texts under one theme: each sheet is made once per theme.
QString sheetFor(RichTextKind kind, const Theme& theme, bool compact)
{
    struct Made {
        Theme theme;
        QString sheet;
    };
    // One slot for each kind and compact flag, holding the sheet of the last theme used. Views
    // under two different themes replace each other's entry, which costs time but still gives the
    // right sheet. The first dimension must grow with RichTextKind, as the enum value is the
    // index.
    static std::optional<Made> made[3][2];
    std::optional<Made>& slot = made[int(kind)][compact ? 1 : 0];
    if (!slot || !(slot->theme == theme))
        slot = Made{theme, makeSheet(kind, theme, compact)};
    return slot->sheet;
}

// Qt parses a document's default sheet each time one is set: the texts of
// one kind import their HTML through one document that holds the parsed
// sheet (and reads no resource either).
const QTextDocument& importerFor(RichTextKind kind, bool compact, const QFont& font, const QString& sheet)
{
    // These documents live until the program ends and are shared without a lock, so they belong to
    // the GUI thread. The returned reference is meant for immediate use: the next call for the
    // same slot may change its sheet or font.
    static std::unique_ptr<PanelDocument> importers[3][2];
    std::unique_ptr<PanelDocument>& slot = importers[int(kind)][compact ? 1 : 0];
    if (!slot)
        slot = std::make_unique<PanelDocument>();
    if (slot->defaultStyleSheet() != sheet)
        slot->setDefaultStyleSheet(sheet);
    if (slot->defaultFont() != font)
        slot->setDefaultFont(font);
    return *slot;
}

// Where a quote's bar stands: its margin holds 12, the bar and 12.
constexpr double quoteIndent = 28;

}  // namespace

RichTextView::RichTextView(RichTextKind kind, QString html, bool compact, QWidget* parent)
    : QWidget(parent), kind_(kind), html_(boundPanelHtml(html)), compact_(compact),
      document_(std::make_unique<PanelDocument>())
{
    // The handler must exist and be registered before rebuild, so that the layout can already
    // measure pictures through it. Its callback captures this, and the view owns the handler.
    images_ = std::make_unique<PanelImageHandler>(this, kind == RichTextKind::notice, [this] { imagesChanged(); });
    document_->documentLayout()->registerHandler(QTextFormat::ImageObject, images_.get());
    setMouseTracking(true);
    QSizePolicy policy(kind == RichTextKind::compact ? QSizePolicy::Maximum : QSizePolicy::Expanding,
                       QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    rebuild();
}

// Members are destroyed in reverse order, so images_ goes before document_; without this call the
// layout would be left with a pointer to a deleted handler.
RichTextView::~RichTextView()
{
    // The layout holds the handler: unregister before either goes.
    document_->documentLayout()->unregisterHandler(QTextFormat::ImageObject, images_.get());
}

// Makes the document anew from html_, which never changes after construction. Font and sheet are
// the only other inputs checked, so equal ones mean the existing document can stay and only a
// repaint is asked for.
void RichTextView::rebuild()
{
    const Theme& theme = Theme::of(this);
    QFont font = kind_ == RichTextKind::compact ? theme.text.bodyMedium.font() : QFont();
    font.setWeight(QFont::Normal);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    font.setPixelSize(int(std::lround(bodyTextSize(kind_, compact_) * theme.textScale)));
    QString sheet = sheetFor(kind_, theme, compact_);
    // Shown under a theme like the one it was built with: nothing to redo.
    if (builtWith_ && builtWith_->font == font && builtWith_->sheet == sheet) {
        update();
        return;
    }
    builtWith_ = BuiltWith{font, sheet};
    // A null page size keeps Qt from laying the text out while it is built:
    // layoutFor lays it out once, at the width it is shown at.
    document_->setPageSize(QSizeF(0, 0));
    document_->setDefaultFont(font);
    // The panel's lists stand 16 in from their margin; Qt's own step is 40.
    if (kind_ != RichTextKind::compact)
        document_->setIndentWidth(16);
    document_->clear();
    document_->setUndoRedoEnabled(false);
    const QTextDocument& importer = importerFor(kind_, compact_, font, sheet);
    // The importer's style sheet is applied while the HTML is parsed, and the fragment carries the
    // resulting formats along. This document therefore never needs a sheet of its own.
    QTextCursor(document_.get()).insertFragment(QTextDocumentFragment::fromHtml(html_, &importer));
    singleSpaceImageLines();
    // The value -2 means no valid layout. It cannot be -1, since sizeHint passes that to ask for
    // the unwrapped width.
    laidOutWidth_ = -2;
    updateGeometry();
    update();
}

// Qt scales a proportional line height over the whole line, a picture
// included: a paragraph that holds one is set single-spaced.
void RichTextView::singleSpaceImageLines()
{
    QTextCursor cursor(document_.get());
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        bool hasImage = false;
        for (auto it = block.begin(); !it.atEnd() && !hasImage; ++it)
            hasImage = it.fragment().charFormat().isImageFormat();
        if (!hasImage || block.blockFormat().lineHeightType() == QTextBlockFormat::SingleHeight)
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.setLineHeight(100, QTextBlockFormat::SingleHeight);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

// Lays the text out only when the width differs from the last one, which makes it cheap to call
// before each use. It is const because size queries need it; the remembered width is mutable for
// that reason.
void RichTextView::layoutFor(int width) const
{
    if (width == laidOutWidth_)
        return;
    laidOutWidth_ = width;
    if (kind_ == RichTextKind::compact) {
        document_->setTextWidth(-1);
        // A compact text wraps only when it has to. If its ideal width is 180.4, natural is 181: a
        // width of 200 leaves it unwrapped, 120 wraps it at 120, and -1 asks for the natural size.
        const double natural = std::ceil(document_->idealWidth());
        if (width >= 0 && width < natural)
            document_->setTextWidth(width);
        return;
    }
    // A text width of -1 would switch wrapping off in Qt, so zero and negative widths become 1.
    document_->setTextWidth(std::max(1, width));
}

// The document stays laid out at the width asked about, which need not be the widget's own. That
// is why painting and hit-testing call layoutFor(width()) again first.
int RichTextView::heightForWidth(int width) const
{
    layoutFor(width);
    return int(std::ceil(document_->size().height()));
}

QSize RichTextView::sizeHint() const
{
    if (kind_ == RichTextKind::compact) {
        layoutFor(-1);
        return {int(std::ceil(document_->idealWidth())), int(std::ceil(document_->size().height()))};
    }
    // The height depends on the width, so a view without a width yet is measured at 400.
    const int w = width() > 0 ? width() : 400;
    return {w, heightForWidth(w)};
}

QSize RichTextView::minimumSizeHint() const
{
    return {0, 0};
}

QString RichTextView::anchorAt(QPoint pos) const
{
    layoutFor(width());
    return document_->documentLayout()->anchorAt(pos);
}

std::optional<double> RichTextView::anchorTop(const QString& name) const
{
    if (name.isEmpty())
        return std::nullopt;
    layoutFor(width());
    // Takes the first match in document order and returns the top of its whole block, even when
    // the anchor sits further down in a wrapped paragraph.
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorNames().contains(name))
                return document_->documentLayout()->blockBoundingRect(block).top();
        }
    }
    return std::nullopt;
}

bool RichTextView::scrollToAnchor(const QString& name)
{
    const std::optional<double> top = anchorTop(name);
    if (!top)
        return false;
    // Looks for the nearest scroll area whose content holds this view, so nested areas further out
    // are not moved.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this))
            continue;
        // With the view 300 pixels down in the content and the block at 120.7, this gives 420. The
        // scroll bar limits the value to its range, so a heading near the end may stop below the
        // top edge.
        const QPoint at = mapTo(area->widget(), QPoint(0, int(std::floor(*top))));
        area->verticalScrollBar()->setValue(at.y());
        return true;
    }
    return false;
}

int RichTextView::loadingImages() const
{
    return images_->loadingCount();
}

const widgets::RemoteImage* RichTextView::imageAt(const QString& src) const
{
    return images_->imageAt(src);
}

// Called by the image handler. A picture's size can change with its state, so the layout has to
// measure the text again, and the parent layout is told that the size hints may differ.
void RichTextView::imagesChanged()
{
    document_->markContentsDirty(0, document_->characterCount());
    laidOutWidth_ = -2;
    updateGeometry();
    update();
}

// Keeps one connection, to the scope found from the current place in the widget tree. The old
// scope is disconnected first, otherwise its theme changes would still cause rebuilds here.
void RichTextView::followTheme()
{
    widgets::ThemeScope* scope = widgets::ThemeScope::find(this);
    if (scope == watchedScope_)
        return;
    if (watchedScope_)
        disconnect(watchedScope_, nullptr, this, nullptr);
    watchedScope_ = scope;
    if (scope)
        connect(scope, &widgets::ThemeScope::themeChanged, this, [this] { rebuild(); });
}

void RichTextView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Compared before followTheme, which overwrites watchedScope_. The constructor may have run
    // before the view had its final parent, so the first show under a scope builds again, and
    // rebuild returns early if font and sheet came out the same.
    const bool moved = widgets::ThemeScope::find(this) != watchedScope_;
    followTheme();
    if (moved)
        rebuild();
}

void RichTextView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A hidden view leaves this to showEvent, which looks up the scope again.
    if (event->type() == QEvent::ParentChange && isVisible())
        followTheme();
}

void RichTextView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutFor(width());
}

// What Qt's subset of CSS cannot draw: the bar left of a quote (over the
// quote's blocks, gaps included) and the rule's colour.
void RichTextView::paintDecorations(QPainter& p) const
{
    const RichTextDecorations d = decorationsFor(Theme::of(this));
    QAbstractTextDocumentLayout* layout = document_->documentLayout();
    // Collects the bar of the current quote while walking the blocks. A block with a quote level
    // starts a new bar; following blocks without one extend it as long as their left margin stays
    // within 0.5 of the first. Any other block ends it.
    std::optional<QRectF> run;
    double margin = 0;
    const auto flush = [&] {
        if (run)
            p.fillRect(*run, d.quoteBar);
        run.reset();
    };
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const bool opens = format.intProperty(QTextFormat::BlockQuoteLevel) > 0;
        const bool continues = run && !opens && std::abs(format.leftMargin() - margin) < 0.5;
        if (!opens && !continues) {
            flush();
            continue;
        }
        if (opens) {
            flush();
            margin = format.leftMargin();
        }
        const QRectF r = layout->blockBoundingRect(block);
        // With r.left() at 0, a margin of 28 puts the bar at 12, and a nested quote with a margin
        // of 56 puts it at 28 + 12 = 40.
        const double left = r.left() + std::max(0.0, margin - quoteIndent) + d.quoteBarLeft;
        const QRectF bar(left, r.top(), d.quoteBarWidth, r.height());
        // Uniting the rectangles also covers the space between blocks: bars from 0 to 20 and 28 to
        // 48 become one from 0 to 48.
        run = run ? run->united(bar) : bar;
    }
    // A quote that ends the document has no later block to flush it.
    flush();
}

void RichTextView::paintEvent(QPaintEvent*)
{
    // A size query may have left the document at another width. The decorations read block
    // positions, so this has to come before them, and they are painted first to lie beneath the
    // text.
    layoutFor(width());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintDecorations(p);
    QAbstractTextDocumentLayout::PaintContext context;
    const Theme& theme = Theme::of(this);
    const RichTextDecorations d = decorationsFor(theme);
    context.palette = palette();
    // Elements that take no colour from the sheet (list items, cells) use the body's.
    const QColor body = kind_ == RichTextKind::compact ? theme.colors.onSurfaceVariant : theme.colors.onSurface;
    context.palette.setColor(QPalette::Text, body);
    // Qt draws the rule of an hr in the window-text colour.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        context.palette.setColor(group, QPalette::WindowText, d.rule);
    document_->documentLayout()->draw(&p, context);
}

void RichTextView::mouseMoveEvent(QMouseEvent* event)
{
    // Relies on the mouse tracking set in the constructor; without it, moves would arrive only
    // while a button is held.
    setCursor(anchorAt(event->position().toPoint()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    QWidget::mouseMoveEvent(event);
}

// Remembers the link under the press for the release to compare. Off a link, the base class
// ignores the event, so it travels on to the parent widget.
void RichTextView::mousePressEvent(QMouseEvent* event)
{
    pressedAnchor_ = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
    if (pressedAnchor_.isEmpty())
        QWidget::mousePressEvent(event);
}

void RichTextView::mouseReleaseEvent(QMouseEvent* event)
{
    const QString anchor = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
    // Cleared on each release, so an old press cannot pair with a later one. A link is followed
    // only when press and release hit the same target, which lets the user drag off it to cancel.
    const QString pressed = std::exchange(pressedAnchor_, {});
    if (!anchor.isEmpty() && anchor == pressed) {
        if (anchor.startsWith(QLatin1Char('#')))
            scrollToAnchor(QUrl::fromPercentEncoding(anchor.mid(1).toUtf8()));
        else
            openLinkExternally(anchor);
    }
    else
        QWidget::mouseReleaseEvent(event);
}

// The source is bounded before it is classified and converted, and the base constructor then
// bounds the resulting HTML separately.
NoticeRichText::NoticeRichText(const QString& text, QWidget* parent)
    : RichTextView(RichTextKind::notice, noticeHtml(boundPanelSource(text)), false, parent)
{
}

ArticleRichText::ArticleRichText(const QString& text, QWidget* parent)
    : RichTextView(RichTextKind::article, articleHtml(boundPanelSource(text)), false, parent)
{
}

// The text is taken as HTML directly, with no Markdown test or conversion.
CompactRichText::CompactRichText(const QString& html, bool compact, QWidget* parent)
    : RichTextView(RichTextKind::compact, boundPanelSource(html), compact, parent)
{
}

NoticeRichText* buildNoticeRichText(const QString& text, QWidget* parent)
{
    // A parent owns the returned widget; with a null parent the caller does. The same holds for
    // the two builders below.
    return new NoticeRichText(text, parent);
}

ArticleRichText* buildArticleRichText(const QString& text, QWidget* parent)
{
    return new ArticleRichText(text, parent);
}

CompactRichText* buildCompactRichText(const QString& html, bool compact, QWidget* parent)
{
    return new CompactRichText(html, compact, parent);
}

bool openLinkExternally(const QString& link)
{
    // Strict parsing makes a malformed link an invalid URL instead of repairing it. The result is
    // checked before it is handed to the opener, whose own success is the return value.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!platform::UrlOpener::isAllowed(url))
        return false;
    return platform::urlOpener().openUrl(url);
}

}  // namespace corvanta::commerce
