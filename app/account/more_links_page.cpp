/*
 * Shows the configured links as groups of tiles, with a banner carousel above them and loading,
 * error and empty views in their place when there is no content to show. MoreLinksPageState holds
 * the data; its changed signal makes the page throw away the old body and build the one that fits
 * the current view. In the content view each group with visible items becomes one
 * MoreLinkGroupView, which paints its header and tiles itself instead of using child widgets and
 * reports a click by index, which the page passes back to the state. Tile backgrounds,
 * placeholders and pictures are kept as ready pixmaps, so a repaint mostly copies them. Pictures
 * are requested from paintTile, so what is loaded depends on what has been painted.
 */
#include "account/more_links_page.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include "l10n/localized_messages.h"
#include "widgets/animation_controller.h"
#include "widgets/banner_carousel.h"
#include "widgets/bottom_sheet.h"
#include "widgets/button.h"
#include "widgets/icon_button.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/page_scaffold.h"
#include "widgets/progress.h"
#include "widgets/refresh_indicator.h"
#include "widgets/remote_image.h"
#include "widgets/shadow.h"
#include "widgets/theme.h"
#include "window/page_registry.h"

namespace corvanta::account {

namespace look = moreLinksLook;
using widgets::Theme;
using widgets::TextStyle;
using widgets::IconCode;

namespace {

// The alpha replaces the colour's own opacity.
const TextStyle groupNameStyle{16, 20, QFont::Bold, 0.3};
const TextStyle badgeStyle{11, 11 * 1.2, QFont::DemiBold, 0};
const TextStyle tileTextStyle{12, 12 * 1.3, QFont::Medium, 0.1};
const TextStyle noLinksTextStyle{16, 22, QFont::DemiBold, 0};
const TextStyle emptyTitleStyle{18, 24, QFont::Normal, 0};

// Rounds up so that heights summed in whole pixels never fall short of the text: the tile style's
// 12 * 1.3 = 15.6 becomes 16.
int lineHeightOf(const TextStyle& style)
{
    return int(std::ceil(style.lineHeight));
}

// Shapes painted once into a pixmap and then only drawn: antialiased paths
// are costly in the raster engine, a plain pixmap is not. Keyed by what the
// picture depends on (size, colours, state).
const QPixmap& cachedPicture(const QString& key, QSize size, qreal dpr, const std::function<void(QPainter&)>& paint)
{
    // One cache shared by all views and used without a lock, so only for painting on the GUI
    // thread. The returned reference lasts until a later call clears the map; callers draw it at
    // once and do not keep it.
    static std::unordered_map<QString, QPixmap> cache;
    // The scale belongs to the key: the same tile on a screen with another pixel ratio needs a
    // pixmap of its own.
    const QString fullKey = key + QLatin1Char('@') + QString::number(dpr);
    auto it = cache.find(fullKey);
    if (it != cache.end())
        return it->second;
    // Checked only on a miss and before the insert, so the map holds at most 65 pictures; it is
    // then emptied as a whole and visible tiles fill it again on their next paint.
    if (cache.size() > 64)  // a theme or size change left old entries
        cache.clear();
    // Allocated in device pixels but painted in logical ones: 100 by 80 at a ratio of 1.5 gives a
    // 150 by 120 pixmap, while paint still works in 100 by 80.
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    // The painter has to let go of the pixmap before it is moved into the map.
    p.end();
    return cache.emplace(fullKey, std::move(pixmap)).first->second;
}

// Writes each colour as hexadecimal with its alpha, so the same colour at two opacities gives two
// keys. The comma keeps neighbouring values apart.
QString colorKey(std::initializer_list<QColor> colors)
{
    QString key;
    for (const QColor& c : colors)
        key += QString::number(c.rgba(), 16) + QLatin1Char(',');
    return key;
}

// Room round a tile for its shadow.
constexpr int shadowRoom = 8;

// Up to two lines of text for width, the last one elided.
QStringList twoLines(const QString& text, double width, const QFont& font)
{
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    // Breaks between words where it can, and inside a word that is wider than the line by itself,
    // such as a long name without spaces.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    int consumed = 0;
    for (int i = 0; i < look::textLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line's length is known only after it has a width, so this must come before textStart
        // and textLength are read.
        line.setLineWidth(width);
        if (i == look::textLines - 1) {
            // The last line takes all the remaining text, not just what fits, so that the elision
            // below can see the overflow. If the first line takes "Alpha beta ", the second gets
            // the whole of "gamma delta epsilon" and is cut with an ellipsis if too wide.
            lines << text.mid(consumed);
        } else {
            lines << text.mid(line.textStart(), line.textLength());
            consumed = line.textStart() + line.textLength();
        }
    }
    layout.endLayout();
    const QFontMetricsF metrics(font);
    // Trimming drops the space at which the line was broken; left in, it would push the centred
    // text off the middle.
    for (QString& line : lines)
        line = metrics.elidedText(line.trimmed(), Qt::ElideRight, width);
    return lines;
}

// A centred column of an icon and texts for the loading, error and empty views.
class StateView final : public QWidget {
public:
    // Only the ring and the retry button are real children. The icon and the texts are painted by
    // paintEvent into gaps reserved here, so the order and sizes of these gaps must match the
    // positions computed there.
    StateView(MoreLinksView view, QString text, QWidget* parent) : QWidget(parent), view_(view), text_(std::move(text))
    {
        setObjectName(QStringLiteral("moreLinksState"));
        auto* column = new QVBoxLayout(this);
        column->addStretch();
        if (view == MoreLinksView::loading) {
            auto* ring = new widgets::CircularProgress(widgets::CircularProgressStyle::standard(), this);
            column->addWidget(ring, 0, Qt::AlignHCenter);
        } else {
            column->addSpacing(look::stateIconSide);
        }
        column->addSpacing(widgets::spacing::l);
        // Reads view_, not the parameter; the initializer list has already set it.
        column->addSpacing(textBlockHeight());
        if (view == MoreLinksView::error) {
            column->addSpacing(widgets::spacing::l);
            // Created for the error view alone. In the other views retry_ stays null, and
            // buildStateView tests for that before connecting.
            retry_ = new widgets::Button(l10n::LocalizedMessages().retry(), widgets::ButtonStyle::filled(), this);
            retry_->setObjectName(QStringLiteral("moreLinksRetry"));
            retry_->setIconCode(core::IconCode(0xE514));
            column->addWidget(retry_, 0, Qt::AlignHCenter);
        }
        column->addStretch();
    }

    widgets::Button* retry() const { return retry_; }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& t = Theme::of(this);
        const auto& c = t.colors;
        const int blockTop = contentTop();
        const int w = width();
        const QRectF icon((w - look::stateIconSide) / 2.0, blockTop, look::stateIconSide, look::stateIconSide);
        // Follows the constructor's column: the icon's side, then one large gap, then the text
        // block.
        const double textTop = blockTop + look::stateIconSide + widgets::spacing::l;
        const QRectF line(widgets::spacing::l, textTop, w - 2 * widgets::spacing::l, t.text.bodyLarge.lineHeight);
        switch (view_) {
        case MoreLinksView::loading:
            p.setFont(t.text.bodyLarge.font());
            p.setPen(widgets::withAlphaF(c.onSurface, 0.7));
            p.drawText(line, Qt::AlignCenter, text_);
            break;
        case MoreLinksView::error:
            widgets::paintIcon(p, core::IconCode(0xE238), icon, c.error);
            p.setFont(t.text.bodyLarge.font());
            p.setPen(c.onSurface);
            // The box is made one line taller so that a long error text can wrap onto a second
            // line; textBlockHeight reserves the room for it above the button.
            p.drawText(line.adjusted(0, 0, 0, t.text.bodyLarge.lineHeight), Qt::AlignHCenter | Qt::TextWordWrap,
                       text_);
            break;
        // This view ignores text_ and takes both of its lines from the localized messages, the
        // title first and the hint a small gap below it.
        case MoreLinksView::empty: {
            widgets::paintIcon(p, core::IconCode(0xE08F), icon, widgets::withAlphaF(c.onSurface, 0.3));
            const l10n::LocalizedMessages m;
            p.setFont(emptyTitleStyle.font());
            p.setPen(widgets::withAlphaF(c.onSurface, 0.7));
            p.drawText(QRectF(line.left(), textTop, line.width(), emptyTitleStyle.lineHeight), Qt::AlignCenter,
                       m.noContent());
            p.setFont(t.text.bodyMedium.font());
            p.setPen(widgets::withAlphaF(c.onSurface, 0.5));
            p.drawText(QRectF(line.left(), textTop + emptyTitleStyle.lineHeight + widgets::spacing::s, line.width(),
                              t.text.bodyMedium.lineHeight),
                       Qt::AlignCenter, m.pleaseCheckConfiguration());
            break;
        }
        case MoreLinksView::content: break;
        }
    }

private:
    // The height that the constructor leaves free for the painted text. A change to the fonts or
    // the number of lines in paintEvent needs the same change here, or the text runs into the
    // button or sits off centre.
    int textBlockHeight() const
    {
        if (view_ == MoreLinksView::empty)
            return lineHeightOf(emptyTitleStyle) + widgets::spacing::s + 20;
        if (view_ == MoreLinksView::error)
            return 48;  // room for two lines of the error text
        return 24;
    }
    // Where the icon (or ring) sits: the layout's first item.
    int contentTop() const
    {
        // Item 0 is the leading stretch, so item 1 is the ring or the spacer kept for the icon.
        // Its top moves with the widget's height, which is why it is read at each paint.
        const QLayoutItem* first = layout()->itemAt(1);
        return first ? first->geometry().top() : 0;
    }

    MoreLinksView view_;
    QString text_;
    widgets::Button* retry_ = nullptr;
};

// The card in place of the groups when only banners are configured.
class NoLinksCard final : public QWidget {
public:
    explicit NoLinksCard(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("noMoreLinksCard"));
        // The sum of what paintEvent stacks: 20 of padding, the 48 icon, a medium gap, one 22
        // pixel line and 20 of padding again.
        setFixedHeight(2 * 20 + 48 + widgets::spacing::m + lineHeightOf(noLinksTextStyle));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& t = Theme::of(this);
        const auto& c = t.colors;
        const bool dark = t.dark();
        // Pulled in by half a pixel so that the one pixel border lies on whole pixels and stays
        // sharp under antialiasing.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(widgets::withAlphaF(c.outlineVariant, dark ? 0.2 : 0.15), 1));
        p.setBrush(widgets::withAlphaF(widgets::orElse(c.surfaceContainerHighest, c.surface), dark ? 0.5 : 0.3));
        p.drawRoundedRect(box, widgets::radius::large, widgets::radius::large);
        widgets::paintIcon(p, core::IconCode(0xE33D), QRectF((width() - 48) / 2.0, 20, 48, 48),
                           widgets::withAlphaF(c.primary, 0.7));
        p.setFont(noLinksTextStyle.font());
        p.setPen(c.onSurface);
        p.drawText(QRectF(20, 20 + 48 + widgets::spacing::m, width() - 40, lineHeightOf(noLinksTextStyle)),
                   Qt::AlignCenter, l10n::LocalizedMessages().noMoreLinksConfigured());
    }
};

}  // namespace

// The limits are exclusive: a width of 600 gives 3 columns and 601 gives 4. The result is never
// below 2, so heightForWidth can divide by it even for a width of zero.
int moreLinksColumnCount(int width)
{
    if (width > 1200)
        return 8;
    if (width > 900)
        return 6;
    if (width > 600)
        return 4;
    if (width > 400)
        return 3;
    return 2;
}

// --- MoreLinkGroupView ---

MoreLinkGroupView::MoreLinkGroupView(QString name, std::vector<MoreLinkItem> items, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), items_(std::move(items))
{
    setObjectName(QStringLiteral("moreLinkGroup"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    // The number of rows depends on the width, so the parent layout has to ask heightForWidth
    // instead of using a fixed hint. The flag works only once the changed policy is set again.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // These four lists run parallel to items_ and get their size only here. Other methods index
    // them with a tile's index and no bounds check, so the lists and items_ must keep the same
    // length.
    images_.resize(items_.size());
    rendered_.resize(items_.size());
    fades_.resize(items_.size(), nullptr);
    lines_.resize(items_.size());
}

// Requested when the tile is first painted: a long document asks only for
// what comes into view.
void MoreLinkGroupView::ensureImage(int index)
{
    // Called at every paint of the tile, so it must return quickly once a request exists. The
    // image object stays in place after a failure too, so this view asks for each icon only once.
    const std::size_t i = std::size_t(index);
    if (images_[i] || items_[i].icon.isEmpty())
        return;
    // One decode at twice the shown side serves sharp screens too.
    images_[i] = widgets::remoteImageLoader().load(items_[i].icon, QSize(look::imageDecodeSide, look::imageDecodeSide));
    // Captures the index rather than the image, and names this as the context, so the connection
    // ends with the view even if the loader keeps the image longer.
    connect(images_[i].get(), &widgets::RemoteImage::changed, this, [this, index] {
        const std::size_t at = std::size_t(index);
        // The signal can come more than once, for progress and for the end. The fade is created
        // only at the first one that finds the picture loaded, so later signals cannot start it
        // again.
        if (images_[at]->isLoaded() && !fades_[at]) {
            fades_[at] = new widgets::AnimationController(std::chrono::milliseconds(200), this);
            connect(fades_[at], &widgets::AnimationController::valueChanged, this, [this, index] { update(tileRect(index)); });
            fades_[at]->forward();
        }
        update(tileRect(index));
    });
    // A fade that already stands at 1.0 makes the first paint show the full picture, and its
    // presence keeps a later changed signal from starting an animation.
    if (images_[i]->isLoaded())  // from the cache: shown at once
        fades_[i] = new widgets::AnimationController(std::chrono::milliseconds(200), this, 1.0);
}

int MoreLinkGroupView::headerHeight() const
{
    return std::max(look::accentHeight, lineHeightOf(groupNameStyle));
}

// Room for the full number of text lines is kept even under a one-line label, so all tiles have
// the same height and the rows line up.
int MoreLinkGroupView::tileHeight() const
{
    return 2 * look::tilePadding + look::imageSide + look::imageTextGap + look::textLines * lineHeightOf(tileTextStyle);
}

int MoreLinkGroupView::heightForWidth(int width) const
{
    const int columns = moreLinksColumnCount(width);
    // Division rounded up: 7 items at a width of 700 get 4 columns, and (7 + 3) / 4 = 2 rows with
    // one gap between them. Without items there are 0 rows, and the max below keeps the gap count
    // from going negative.
    const int rows = (int(items_.size()) + columns - 1) / columns;
    return headerHeight() + look::headerBelow + rows * tileHeight() + std::max(0, rows - 1) * look::tileSpacing;
}

QSize MoreLinkGroupView::sizeHint() const
{
    // A starting value only; the layout asks heightForWidth for the real width. A width of 400 is
    // not above the limit for 3 columns, so the hint assumes 2.
    return {400, heightForWidth(400)};
}

QRect MoreLinkGroupView::tileRect(int index) const
{
    const int columns = columnCount();
    // Kept as a fraction, with both edges rounded from it below, so errors do not add up along the
    // row. With 3 columns in 501 pixels and a spacing of 10, a tile is 160.33 wide: the edges are
    // 0 to 160, 170 to 331 and 341 to 501, and the last tile ends exactly at the right side.
    const double tileWidth = (width() - (columns - 1) * look::tileSpacing) / double(columns);
    const int row = index / columns;
    const int column = index % columns;
    const int top = headerHeight() + look::headerBelow + row * (tileHeight() + look::tileSpacing);
    const int left = int(std::round(column * (tileWidth + look::tileSpacing)));
    const int right = int(std::round(column * (tileWidth + look::tileSpacing) + tileWidth));
    return QRect(left, top, right - left, tileHeight());
}

MoreLinkGroupView::ImageState MoreLinkGroupView::imageStateAt(int index) const
{
    // Has to come first: ensureImage makes no request for an empty icon, so its missing image
    // would otherwise count as loading for ever.
    if (items_.at(std::size_t(index)).icon.isEmpty())
        return ImageState::none;
    const auto& image = images_[std::size_t(index)];
    if (!image)
        return ImageState::loading;  // not in view yet
    if (image->isLoaded())
        return ImageState::loaded;
    return image->isFailed() ? ImageState::failed : ImageState::loading;
}

double MoreLinkGroupView::pictureOpacityAt(int index) const
{
    // Without a fade the picture counts as fully shown.
    const widgets::AnimationController* fade = fades_[std::size_t(index)];
    return fade ? fade->value() : 1.0;
}

int MoreLinkGroupView::tileAt(const QPoint& pos) const
{
    // Uses the same rectangles as painting does, so the spacing between tiles and the header hit
    // nothing and give -1.
    for (int i = 0; i < int(items_.size()); ++i)
        if (tileRect(i).contains(pos))
            return i;
    return -1;
}

void MoreLinkGroupView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintHeader(p);
    // Tiles are widened by 8, the same as shadowRoom, because a repaint of the gap beside a tile
    // must also redraw the shadow reaching into it. Skipping the other tiles also keeps their
    // pictures from being requested.
    for (int i = 0; i < int(items_.size()); ++i)
        if (tileRect(i).adjusted(-8, -8, 8, 8).intersects(event->rect()))
            paintTile(p, i);
}

void MoreLinkGroupView::paintHeader(QPainter& p)
{
    const Theme& t = Theme::of(this);
    const auto& c = t.colors;
    const int h = headerHeight();
    double x = look::headerLeft;
    p.setPen(Qt::NoPen);
    p.setBrush(c.primary);
    p.drawRoundedRect(QRectF(x, (h - look::accentHeight) / 2.0, look::accentWidth, look::accentHeight), 2, 2);
    x += look::accentWidth + 10;

    const QFont nameFont = groupNameStyle.font();
    const QFontMetricsF nameMetrics(nameFont);
    const QString count = QString::number(items_.size());
    const QFont badgeFont = badgeStyle.font();
    const QFontMetricsF badgeMetrics(badgeFont);
    // Measured before the name, since the badge grows with the digits of the count and the name
    // gets only what is left.
    const double badgeWidth = badgeMetrics.horizontalAdvance(count) + 2 * 6;
    const double badgeHeight = badgeStyle.lineHeight + 2 * 2;
    // The name gives way, not the badge: a long name is elided so that the count still fits. On a
    // very narrow view the room stops at 0 instead of going negative.
    const double nameRoom = std::max(0.0, width() - x - widgets::spacing::s - badgeWidth);
    const QString name = nameMetrics.elidedText(name_, Qt::ElideRight, nameRoom);
    p.setFont(nameFont);
    p.setPen(c.onSurface);
    const double nameWidth = std::min(nameRoom, nameMetrics.horizontalAdvance(name));
    // The spare pixel keeps the last letter from being clipped when the measured width is a
    // fraction.
    p.drawText(QRectF(x, 0, nameWidth + 1, h), Qt::AlignLeft | Qt::AlignVCenter, name);
    x += nameWidth + widgets::spacing::s;

    const QRectF badge(x, (h - badgeHeight) / 2.0, badgeWidth, badgeHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(widgets::withAlphaF(widgets::orElse(c.primaryContainer, c.primary), t.dark() ? 0.4 : 0.5));
    p.drawRoundedRect(badge, 6, 6);
    p.setFont(badgeFont);
    p.setPen(c.primary);
    p.drawText(badge, Qt::AlignCenter, count);
}

void MoreLinkGroupView::paintTile(QPainter& p, int index)
{
    const Theme& t = Theme::of(this);
    const auto& c = t.colors;
    const bool dark = t.dark();
    const QRect tile = tileRect(index);
    const QRectF box = QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor shadow = widgets::withAlphaF(widgets::orElse(c.shadow, Qt::black), dark ? 0.1 : 0.05);
    const QColor border = widgets::withAlphaF(c.outlineVariant, dark ? 0.2 : 0.15);
    const QColor fill = dark ? widgets::withAlphaF(widgets::orElse(c.surfaceContainer, c.surface), 0.6) : c.surface;
    // Pressed wins over hovered, since a tile under a held button is normally both.
    const int layer = pressed_ == index ? 2 : hovered_ == index ? 1 : 0;
    const QColor overlay = widgets::withAlphaF(c.primary, layer == 2 ? 0.08 : 0.04);
    const QSize framed = tile.size() + QSize(2 * shadowRoom, 2 * shadowRoom);
    // Tiles of the same size, state and colours share one picture, so a whole group usually needs
    // only a few. Whatever changes the look of the background must be in this key, or a stale
    // picture is drawn.
    const QString key = QStringLiteral("tile%1x%2/%3/").arg(tile.width()).arg(tile.height()).arg(layer)
                        + colorKey({shadow, border, fill, overlay});
    // The picture is larger than the tile by the shadow's room on every side, so it starts that
    // much further up and left. A 100 by 120 tile has a 116 by 136 picture.
    p.drawPixmap(tile.topLeft() - QPoint(shadowRoom, shadowRoom),
                 cachedPicture(key, framed, devicePixelRatioF(), [&](QPainter& q) {
                     const QRectF at(shadowRoom + 0.5, shadowRoom + 0.5, tile.width() - 1, tile.height() - 1);
                     widgets::paintShadow(q, at.translated(0, 2), look::tileRadius, widgets::elevation::level3, shadow);
                     QPainterPath shape;
                     shape.addRoundedRect(at, look::tileRadius, look::tileRadius);
                     q.setPen(QPen(border, 1));
                     q.setBrush(fill);
                     q.drawPath(shape);
                     if (layer > 0)
                         q.fillPath(shape, overlay);
                 }));

    // Before paintImage, so that a picture already in the loader's cache appears in this same
    // paint and not as a loading box first.
    ensureImage(index);
    const QRectF image(box.center().x() - look::imageSide / 2.0, box.top() + look::tilePadding, look::imageSide,
                       look::imageSide);
    paintImage(p, index, image);

    const QRectF text(box.left() + look::tilePadding, image.bottom() + look::imageTextGap,
                      box.width() - 2 * look::tilePadding, look::textLines * tileTextStyle.lineHeight);
    const QFont font = tileTextStyle.font();
    Lines& lines = lines_[std::size_t(index)];
    // Breaking text into lines is costly, so the result is kept per tile and made again only when
    // the tile's text width changes, as after a resize.
    if (lines.width != text.width()) {
        lines.width = text.width();
        lines.lines = twoLines(items_[std::size_t(index)].text, text.width(), font);
    }
    p.setFont(font);
    p.setPen(widgets::withAlphaF(c.onSurface, 0.9));
    for (int i = 0; i < lines.lines.size(); ++i)
        p.drawText(QRectF(text.left(), text.top() + i * tileTextStyle.lineHeight, text.width(), tileTextStyle.lineHeight),
                   Qt::AlignHCenter | Qt::AlignVCenter, lines.lines[i]);
}

void MoreLinkGroupView::paintImage(QPainter& p, int index, const QRectF& box)
{
    const Theme& t = Theme::of(this);
    const auto& c = t.colors;
    const bool dark = t.dark();
    // A box with an icon, painted once per look.
    const auto placeholder = [&](const QColor& fill, IconCode icon, int iconSide, const QColor& iconColor) {
        // The icon's side is not part of the key, which works because each icon code below comes
        // with one fixed side. Using a code with a second side needs the side added here.
        const QString key = QStringLiteral("box%1/").arg(int(icon)) + colorKey({fill, iconColor});
        p.drawPixmap(box.topLeft(), cachedPicture(key, QSize(look::imageSide, look::imageSide), devicePixelRatioF(),
                                                  [&](QPainter& q) {
                                                      const QRectF at(0, 0, look::imageSide, look::imageSide);
                                                      QPainterPath clip;
                                                      clip.addRoundedRect(at, look::imageRadius, look::imageRadius);
                                                      q.fillPath(clip, fill);
                                                      // Code 0 asks for the plain box, as used under the
                                                      // loading ring and during the fade.
                                                      if (icon)
                                                          widgets::paintIcon(
                                                              q, icon,
                                                              QRectF(at.center() - QPointF(iconSide, iconSide) / 2.0,
                                                                     QSizeF(iconSide, iconSide)),
                                                              iconColor);
                                                  }));
    };
    switch (imageStateAt(index)) {
    case ImageState::none:
        placeholder(widgets::withAlphaF(widgets::orElse(c.primaryContainer, c.primary), dark ? 0.3 : 0.4), 0xE380, 26, widgets::withAlphaF(c.primary, 0.7));
        return;
    case ImageState::failed:
        placeholder(widgets::withAlphaF(widgets::orElse(c.errorContainer, c.error), dark ? 0.25 : 0.2), 0xEEFF, 24, widgets::withAlphaF(c.error, 0.7));
        return;
    case ImageState::loading: {
        placeholder(widgets::withAlphaF(widgets::orElse(c.surfaceContainerHighest, c.surface), dark ? 0.3 : 0.4), 0, 0, QColor());
        const QRectF ring(box.center() - QPointF(9, 9), QSizeF(18, 18));  // 20 with the stroke
        const std::shared_ptr<widgets::RemoteImage>& image = images_[std::size_t(index)];
        // Without an image object or a known length there is no fraction, and the ring falls back
        // to its fixed quarter.
        const std::optional<double> fraction = image ? image->loadedFraction() : std::nullopt;
        p.setPen(QPen(widgets::withAlphaF(c.primary, 0.6), 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // The share received when the answer says its length, else a quarter.
        const int span = int(-360 * 16 * std::clamp(fraction.value_or(0.25), 0.05, 1.0));
        // Angles are in sixteenths of a degree: the arc starts at twelve o'clock and a negative
        // span runs clockwise. A fraction of 0.25 gives -1440, a quarter turn; the lower limit of
        // 0.05 gives -288, or 18 degrees, so something shows even at the very start.
        p.drawArc(ring, 90 * 16, span);
        return;
    }
    case ImageState::loaded: break;
    }
    // The loading box fades out over the first 100 ms while the picture
    // fades in over 200.
    const double shown = pictureOpacityAt(index);
    // At an opacity of 0.25 the box is drawn at 0.5 under the picture; from 0.5 on it is gone and
    // only the picture is drawn.
    if (shown < 0.5) {
        p.setOpacity(1 - 2 * shown);
        placeholder(widgets::withAlphaF(widgets::orElse(c.surfaceContainerHighest, c.surface), dark ? 0.3 : 0.4), 0, 0, QColor());
    }
    p.setOpacity(shown);
    p.drawPixmap(box.topLeft(), roundedPicture(index));
    // The same painter goes on to draw this tile's label and the following tiles, which would
    // otherwise inherit the fade.
    p.setOpacity(1);
}

// The picture cut to the rounded box once, at the screen's scale: a frame
// then draws one pixmap per tile.
const QPixmap& MoreLinkGroupView::roundedPicture(int index)
{
    Rendered& rendered = rendered_[std::size_t(index)];
    const QImage& picture = images_[std::size_t(index)]->image();
    const qreal dpr = devicePixelRatioF();
    // One pixmap is kept per tile. It is made again when the source image is another one or the
    // window has moved to a screen with a different scale.
    if (!rendered.pixmap.isNull() && rendered.source == picture.cacheKey() && rendered.pixmap.devicePixelRatio() == dpr)
        return rendered.pixmap;
    const QRectF box(0, 0, look::imageSide, look::imageSide);
    QPixmap pixmap(QSize(look::imageSide, look::imageSide) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(box, look::imageRadius, look::imageRadius);
    // Cover: the picture's middle, scaled to fill the box.
    const QSizeF source = picture.size();
    // The larger ratio fills the box in both directions and cuts off the excess. For a 200 by 100
    // picture the height decides, so the middle 100 by 100 is taken, starting at x = 50.
    const double scale = std::max(box.width() / source.width(), box.height() / source.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    const QRectF from(QPointF((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2), shown);
    // The rounded box first, the picture only where it is: smooth corners
    // (a clip path would not be).
    p.fillPath(clip, Qt::black);
    // From here drawing keeps the source only as far as the pixmap is already covered. The black
    // fill supplies just that coverage, with its soft edges, and its colour disappears.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.drawImage(box, picture, from);
    // Ends painting before the pixmap is moved into the tile's entry.
    p.end();
    rendered = {picture.cacheKey(), std::move(pixmap)};
    return rendered.pixmap;
}

void MoreLinkGroupView::mouseMoveEvent(QMouseEvent* event)
{
    const int over = tileAt(event->position().toPoint());
    // Mouse tracking delivers every small move, so a repaint is asked for only when the tile under
    // the pointer changes. It covers the whole view, since the old and the new tile both change.
    if (over != hovered_) {
        hovered_ = over;
        setCursor(over >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void MoreLinkGroupView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A press between tiles stores -1, so the release that follows it cannot count as a click.
    pressed_ = tileAt(event->position().toPoint());
    update();
}

void MoreLinkGroupView::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs press and release on the same tile; dragging off before letting go cancels it.
    // The press is cleared on the release of any button, and before the signal, so a handler finds
    // the view at rest.
    const int was = pressed_;
    pressed_ = -1;
    update();
    if (event->button() == Qt::LeftButton && was >= 0 && tileAt(event->position().toPoint()) == was)
        emit tileClicked(was);
}

void MoreLinkGroupView::leaveEvent(QEvent*)
{
    // The pressed tile is left alone: with the button held, the release still comes to this widget
    // and clears it.
    hovered_ = -1;
    update();
}

// --- MoreLinksPage ---

MoreLinksPage::MoreLinksPage(QWidget* parent) : MoreLinksPage(MoreLinksEnvironment::standard(), true, parent) {}

MoreLinksPage::MoreLinksPage(MoreLinksEnvironment environment, bool startLoads, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("moreLinksPage"));
    // The state's coroutines may call the hooks after a wait, when the page could already be gone.
    // The guarded pointer is null by then, while a captured this would dangle.
    QPointer<MoreLinksPage> self(this);
    MoreLinksPageHooks hooks;
    hooks.isMounted = [self] { return !self.isNull(); };
    hooks.showMessage = [self](const QString& text, std::chrono::milliseconds duration, bool floating) {
        if (!self)
            return;
        widgets::SnackBarOptions options;
        options.floating = floating;
        widgets::showSnackBar(self, text, duration, options);
    };
    // Must exist before the scaffold is built, because the refresh action connects to it and the
    // first rebuild reads its view.
    state_ = new MoreLinksPageState(std::move(environment), std::move(hooks), this);

    const l10n::LocalizedMessages m;
    widgets::PageScaffoldOptions options;
    options.title = m.more();
    // A factory rather than a finished button: the scaffold supplies the parent, and
    // refreshButton_ is set only once it is called.
    options.actions.push_back([this](QWidget* parent) -> QWidget* {
        auto* button = new widgets::IconButton(core::IconCode(0xE514), widgets::IconButtonStyle::standard(), parent);
        button->setObjectName(QStringLiteral("moreLinksRefresh"));
        widgets::setToolTip(button, l10n::LocalizedMessages().refresh());
        connect(button, &widgets::IconButton::clicked, state_,
                [this] { base::detach(state_->refreshMoreLinks(), "refresh more links"); });
        refreshButton_ = button;
        return button;
    });
    // Stays for the page's whole life. rebuild swaps only the widget inside it, so the title bar
    // and the refresh button are not built again at each change.
    bodyHost_ = new QWidget;
    bodyHost_->setObjectName(QStringLiteral("moreLinksBody"));
    auto* hostLayout = new QVBoxLayout(bodyHost_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    options.body = bodyHost_;
    scaffold_ = new widgets::PageScaffold(std::move(options), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);

    // Connected, and the first body built, before the loads start, so that a change made at once
    // by start is not missed.
    connect(state_, &MoreLinksPageState::changed, this, &MoreLinksPage::rebuild);
    rebuild();
    if (startLoads)
        state_->start();
}

std::vector<MoreLinkGroupView*> MoreLinksPage::groupViews() const
{
    std::vector<MoreLinkGroupView*> views;
    // column_ is null outside the content view, so the list is then empty. Searching below the
    // current column also leaves out an old body that still waits for its deletion.
    if (column_)
        for (MoreLinkGroupView* view : column_->findChildren<MoreLinkGroupView*>())
            views.push_back(view);
    return views;
}

void MoreLinksPage::rebuild()
{
    const MoreLinksView view = state_->view();
    // Both point into the body about to go. They are cleared first, so that a resize during the
    // swap, or a view without a column, does not touch old widgets; buildContent sets them again.
    refresh_ = nullptr;
    column_ = nullptr;
    // Later: a press inside the old body may be what changed the state.
    if (body_) {
        // Deletion waits for the event loop, and a hidden widget takes no room in the layout until
        // then, so the old and new bodies never share the space.
        body_->hide();
        body_->deleteLater();
    }
    body_ = view == MoreLinksView::content ? buildContent() : buildStateView(view);
    bodyHost_->layout()->addWidget(body_);
}

QWidget* MoreLinksPage::buildStateView(MoreLinksView view)
{
    QString text;
    // The empty view gets no text here because it brings its own.
    if (view == MoreLinksView::loading)
        text = QStringLiteral("正在加载...");
    else if (view == MoreLinksView::error)
        text = state_->fields().errorText.value_or(QString());
    auto* stateView = new StateView(view, text, nullptr);
    // Non-null only for the error view.
    if (widgets::Button* retry = stateView->retry())
        connect(retry, &widgets::Button::clicked, state_,
                [this] { base::detach(state_->refreshMoreLinks(), "retry more links"); });
    return stateView;
}

QWidget* MoreLinksPage::buildContent()
{
    const MoreLinksFields& f = state_->fields();
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("moreLinksScroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    column_ = new QWidget;
    column_->setObjectName(QStringLiteral("moreLinksColumn"));
    column_->setAutoFillBackground(false);
    // Selected by object name so that just these two become transparent; a rule without names
    // would also reach the widgets inside them.
    area->setStyleSheet(QStringLiteral("#moreLinksScroll, #moreLinksColumn { background: transparent; }"));
    auto* column = new QVBoxLayout(column_);
    column->setSpacing(0);
    // Banners appear once their own load has ended and brought something; until then the groups
    // start at the top without a gap.
    if (!f.isLoadingCarousel && !f.carouselItems.empty()) {
        std::vector<widgets::BannerItem> banners;
        for (const CarouselItem& item : f.carouselItems)
            banners.push_back({item.carouselImages.value_or(QString()), item.carouselAddress.value_or(QString())});
        column->addWidget(new widgets::BannerCarousel(std::move(banners), column_));
        column->addSpacing(look::carouselGap);
    }
    if (f.links && !f.links->groups.empty()) {
        for (const MoreLinkGroup& group : f.links->groups) {
            // Groups whose items are all hidden are skipped together with their header and gap.
            std::vector<MoreLinkItem> shown = visibleMoreLinkItems(group);
            if (shown.empty())
                continue;
            auto* section = new MoreLinkGroupView(group.name, std::move(shown), column_);
            // The index counts the section's own filtered items, not those of the group: with the
            // group's second item hidden, index 1 is its third. That is why the link is looked up
            // through the section, which outlives this connection as its sender.
            connect(section, &MoreLinkGroupView::tileClicked, this, [this, section](int index) {
                state_->openMoreLink(section->items().at(std::size_t(index)));
            });
            column->addWidget(section);
            column->addSpacing(look::sectionGap);
        }
    } else {
        column->addSpacing(widgets::spacing::xl);
        column->addWidget(new NoLinksCard(column_));
    }
    column->addStretch();
    // Done last because a scroll area expects the widget to have its layout already. From here the
    // area owns the column.
    area->setWidget(column_);
    // Pulling down runs loadMoreLinks, while the refresh and retry buttons run refreshMoreLinks.
    // The lambda returns the state's task without awaiting it, so no coroutine depends on the
    // lambda's capture staying alive.
    refresh_ = new widgets::RefreshIndicator(area, [this]() -> QCoro::Task<> { return state_->loadMoreLinks(); });
    // A new body does not resize the page, so no event would come to set the margins; they are
    // applied here for the current width.
    resizeEvent(nullptr);
    return refresh_;
}

void MoreLinksPage::resizeEvent(QResizeEvent* event)
{
    // Null when called from buildContent, where there is no event to pass on.
    if (event)
        QWidget::resizeEvent(event);
    if (!column_)
        return;
    // The wide margin starts only above the limit; a width equal to it still gets the narrow one.
    const int horizontal = width() > look::wideMarginAbove ? look::wideMargin : look::narrowMargin;
    column_->layout()->setContentsMargins(horizontal, look::verticalMargin, horizontal, look::verticalMargin);
}

void registerMoreLinksPage()
{
    // Only a factory is stored and nothing is built yet. The page it makes uses the standard
    // environment and starts its loads by itself.
    window::registerNavigationPage(core::PageLabel::more,
                                  [](QWidget* parent) -> QWidget* { return new MoreLinksPage(parent); });
}

}  // namespace corvanta::account
