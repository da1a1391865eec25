/*
 * Builds the frame around an account form and the parts used in it: the cached cover picture, the
 * error box and the main button. A narrow window shows one scrolling column with brand, card and
 * footer; a wide one shows the picture with the brand on the left two fifths and a scrolling panel
 * on the right. Both trees are built once, and applyLayout moves the single content and footer
 * widgets into the one that fits the width. placeWide then sets the geometry and has to run after
 * each change of size, clearance, brand or header.
 */
#include "account/auth_page_frame.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <QVBoxLayout>

#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/progress.h"
#include "widgets/shadow.h"
#include "widgets/theme.h"

namespace corvanta::account {

using widgets::Theme;
using widgets::withAlpha;

namespace {
constexpr core::IconCode brandIcon = 0xE569;
const QString productName = QStringLiteral("Corvanta");
// Used for the card's outline and for the shadow NarrowColumn paints under it; with two different
// values the shadow would not follow the corners.
constexpr int cardRadius = 18;
constexpr int cardMaxWidth = 400;
constexpr int panelMaxWidth = 420;
constexpr int narrowMargin = 20;

// A card of radius 18 with elevation 10 (its shadow is drawn by the column).
class AuthCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), cardRadius, cardRadius);
        const Theme& t = Theme::of(this);
        // A theme without a valid surfaceContainerLow falls back to the plain surface colour.
        p.fillPath(path, t.colors.surfaceContainerLow.isValid() ? t.colors.surfaceContainerLow : t.colors.surface);
    }
};

// The narrow column: paints the card's shadow under it.
class NarrowColumn : public QWidget {
public:
    // A widget cannot paint outside its own rectangle, so the shadow has to come from the parent.
    // The card must be a direct child of this column, as its geometry() is read in the column's
    // coordinates.
    NarrowColumn(QWidget* card, QWidget* parent) : QWidget(parent), card_(card) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        widgets::paintShadow(p, QRectF(card_->geometry()).translated(0, 4), cardRadius, 10, withAlpha(Qt::black, 0.3));
    }

private:
    QWidget* card_;
};

// The brand circle on the picture: white 15 % with a radial highlight, a
// white border and two shadows, the brand icon in it.
class BrandCircle : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {160 + 2 * margin, 160 + 2 * margin}; }
    void setIcon(core::IconCode icon)
    {
        icon_ = icon;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(margin, margin, 160, 160);
        widgets::paintShadow(p, circle, 80, 20, withAlpha(Qt::white, 0.2));
        widgets::paintShadow(p, circle.translated(0, 5), 80, 15, withAlpha(Qt::black, 0.3));
        QPainterPath path;
        path.addEllipse(circle);
        p.fillPath(path, withAlpha(Qt::white, 0.15));
        // The highlight starts at the top left corner of the circle's square and reaches 160
        // pixels, so it fades towards the lower right.
        QRadialGradient glow(circle.topLeft(), circle.width());
        glow.setColorAt(0, withAlpha(Qt::white, 0.3));
        glow.setColorAt(1, withAlpha(Qt::white, 0.1));
        p.fillPath(path, glow);
        p.setPen(QPen(withAlpha(Qt::white, 0.3), 2));
        // The pen is 2 wide and drawn centred on its line; one pixel of inset keeps the border
        // within the circle.
        p.drawEllipse(circle.adjusted(1, 1, -1, -1));
        widgets::paintIcon(p, icon_, QRectF(circle.center() - QPointF(40, 40), QSizeF(80, 80)), Qt::white);
    }

private:
    // Room for the shadows around the circle of 160, which makes the widget 212 wide.
    // AuthPageFrame repeats 26 as a plain number in its constructor and in placeWide, so a change
    // here must be made there too.
    static constexpr int margin = 26;
    core::IconCode icon_ = brandIcon;
};

QLabel* brandLabel(const widgets::TextStyle& style, double spacing, bool shadow, QWidget* parent)
{
    auto* label = new QLabel(productName, parent);
    QFont font = style.withWeight(QFont::Bold).font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->setAlignment(Qt::AlignCenter);
    if (shadow) {
        auto* effect = new QGraphicsDropShadowEffect(label);
        effect->setColor(withAlpha(Qt::black, 0.3));
        effect->setOffset(0, 2);
        effect->setBlurRadius(4);
        // The label takes ownership of the effect.
        label->setGraphicsEffect(effect);
    }
    return label;
}

QScrollArea* transparentScroll(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The inner widget grows with the viewport, so its stretches can centre a form shorter than
    // the window; a taller one scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}
}  // namespace

// Scales the picture until it covers size, then cuts the middle out. A source of 1600 x 900 for
// 800 x 800 at ratio 1 becomes 1422 x 800 and loses 311 pixels on the left. The result is kept for
// the same size and ratio, and the returned reference shows the new picture after a call with
// others.
const QPixmap& CoverPicture::coverFor(QSize size, double dpr)
{
    if (size == size_ && dpr == dpr_ && !cover_.isNull())
        return cover_;
    if (source_.isNull())
        source_ = QPixmap(QStringLiteral(":/assets/images/bgm.jpg"));
    size_ = size;
    dpr_ = dpr;
    ++scalings_;
    const QSize device = size * dpr;
    // An unreadable picture or an empty size gives a null pixmap, which the caller has to test
    // for.
    if (source_.isNull() || device.isEmpty()) {
        cover_ = QPixmap();
        return cover_;
    }
    // Expanding makes the scaled picture at least as large as the target both ways, so the offsets
    // of the cut are not negative.
    const QPixmap scaled = source_.scaled(device, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    cover_ = scaled.copy((scaled.width() - device.width()) / 2, (scaled.height() - device.height()) / 2,
                         device.width(), device.height());
    // The pixels are device pixels; without the ratio Qt would take them for logical ones and draw
    // the picture too large on a dense screen.
    cover_.setDevicePixelRatio(dpr);
    return cover_;
}

QLabel* authTextLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

widgets::TextFieldStyle authFieldStyle()
{
    widgets::TextFieldStyle style;
    style.radius = 12;
    style.fill = withAlpha(Qt::gray, 0.05);
    return style;
}

// ---- error box ----

AuthErrorBox::AuthErrorBox(QWidget* parent) : QWidget(parent), label_(new QLabel(this))
{
    label_->setTextFormat(Qt::PlainText);  // server texts are never markup
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* row = new QHBoxLayout(this);
    // The left margin is the icon's place: 12 of inset, 20 of icon, 8 of gap. paintEvent draws the
    // icon by the same numbers.
    row->setContentsMargins(12 + 20 + 8, 12, 12, 12);
    row->addWidget(label_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void AuthErrorBox::setError(const l10n::Text& text, core::IconCode icon)
{
    widgets::setText(label_, text.current());
    icon_ = icon;
    const Theme& t = Theme::of(this);
    label_->setFont(t.text.bodyMedium.font());
    QPalette pal = label_->palette();
    // This QColor constructor ignores the alpha byte, so six hex digits give an opaque colour.
    pal.setColor(QPalette::WindowText, t.dark() ? QColor(0xEF9A9A) : QColor(0xC62828));
    label_->setPalette(pal);
    update();
}

QString AuthErrorBox::text() const
{
    return label_->text();
}

void AuthErrorBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset puts the border, 1 wide, on whole pixels and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    const QColor red(0xF4, 0x43, 0x36);
    p.fillPath(path, withAlpha(red, 0.1));
    p.setPen(QPen(withAlpha(red, 0.3), 1));
    p.drawPath(path);
    // Centred on the first line of the text, not on the box, so the icon stays at the top when the
    // text wraps. With a line height of 16 it starts at 12 + (16 - 20) / 2 = 10.
    widgets::paintIcon(p, icon_, QRectF(12, 12 + (label_->fontMetrics().height() - 20) / 2.0, 20, 20), red);
}

// ---- main button ----

AuthMainButton::AuthMainButton(const l10n::Text& text, std::optional<core::IconCode> icon, QWidget* parent)
    : QAbstractButton(parent), icon_(icon),
      bigSpinner_(new widgets::CircularProgress({24, 2.5, Qt::white}, this)),
      smallSpinner_(new widgets::CircularProgress({16, 2, Qt::white}, this))
{
    widgets::setText(this, text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(56);
    bigSpinner_->hide();
    smallSpinner_->hide();
}

// busy shows the large spinner alone, waiting the small one beside waitingText, and normal the
// button's own text and icon.
void AuthMainButton::setMode(Mode mode, const QString& waitingText)
{
    mode_ = mode;
    waitingText_ = waitingText;
    // A disabled button takes no clicks, so a request under way cannot be started a second time
    // from here.
    setEnabled(mode == Mode::normal);
    bigSpinner_->setVisible(mode == Mode::busy);
    smallSpinner_->setVisible(mode == Mode::waiting);
    // Has to follow the assignment of waitingText_, whose width decides where the small spinner
    // goes.
    placeSpinners();
    update();
}

QColor AuthMainButton::contentColor() const
{
    // White on the light scheme's primary. The dark scheme's primary is
    // light, and white on it all but vanishes: its on-primary colour there.
    const Theme& t = Theme::of(this);
    return t.dark() && t.colors.onPrimary.isValid() ? t.colors.onPrimary : QColor(Qt::white);
}

void AuthMainButton::placeSpinners()
{
    bigSpinner_->setGeometry((width() - 24) / 2, (height() - 24) / 2, 24, 24);
    const Theme& t = Theme::of(this);
    QFont font = t.text.labelLarge.font();
    const int textW = QFontMetrics(font).horizontalAdvance(waitingText_);
    // Spinner, gap and text are centred as one group: in a width of 300 with a text of 76 the
    // group is 100 wide and the spinner starts at 100. paintEvent must use the same font, or the
    // group drifts off centre.
    const int total = 16 + 8 + textW;
    smallSpinner_->setGeometry((width() - total) / 2, (height() - 16) / 2, 16, 16);
}

void AuthMainButton::resizeEvent(QResizeEvent*)
{
    placeSpinners();
}

void AuthMainButton::enterEvent(QEnterEvent*)
{
    hover_ = true;
    update();
}

void AuthMainButton::leaveEvent(QEvent*)
{
    hover_ = false;
    update();
}

void AuthMainButton::paintEvent(QPaintEvent*)
{
    const Theme& t = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the shadow, more of it below than above.
    const QRectF box = QRectF(rect()).adjusted(2, 1, -2, -4);
    widgets::paintShadow(p, box, 12, 3, withAlpha(Qt::black, 0.25));
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    QColor fill = t.colors.primary;
    if (mode_ != Mode::normal)
        fill = withAlpha(fill, 0.7);
    p.fillPath(path, fill);
    // Pressed outranks hovered with the stronger tint. Neither shows while the button is busy or
    // waiting.
    if (mode_ == Mode::normal && (hover_ || isDown()))
        p.fillPath(path, withAlpha(Qt::white, isDown() ? 0.12 : 0.08));
    const QColor content = contentColor();
    // The last colour is remembered so that the spinners are recoloured only when the theme's
    // colour has changed, not on each paint.
    if (content != spinnerColor_) {
        spinnerColor_ = content;
        bigSpinner_->setColor(content);
        smallSpinner_->setColor(content);
    }
    p.setPen(content);
    if (mode_ == Mode::waiting) {
        QFont font = t.text.labelLarge.font();
        p.setFont(font);
        const QRect spin = smallSpinner_->geometry();
        // QRect::right() is the last pixel inside, so 9 more leaves the gap of 8 that
        // placeSpinners counted: a spinner at 100 ends at 115 and the text starts at 124.
        p.drawText(QRectF(spin.right() + 9, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, waitingText_);
        return;
    }
    if (mode_ == Mode::busy)
        return;
    QFont font = t.text.titleMedium.font();
    font.setPixelSize(18);
    font.setWeight(QFont::Bold);
    p.setFont(font);
    const int textW = QFontMetrics(font).horizontalAdvance(text());
    // Text and icon are centred together. A text of 72 with an icon makes 100; in a width of 300
    // the text starts at 100 and the icon at 180.
    const int total = textW + (icon_ ? 8 + 20 : 0);
    const double x = (width() - total) / 2.0;
    p.drawText(QRectF(x, 0, textW + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (icon_)
        widgets::paintIcon(p, *icon_, QRectF(x + textW + 8, (height() - 20) / 2.0, 20, 20), content);
}

// ---- frame ----

AuthPageFrame::AuthPageFrame(QWidget* parent)
    : QWidget(parent), narrowScroll_(transparentScroll(this)), narrowColumn_(nullptr), narrowBrand_(nullptr),
      card_(nullptr), cardLayout_(nullptr), narrowFooterSlot_(nullptr), brandBlock_(new QWidget(this)),
      wideFooterSlot_(new QWidget(this)), wideScroll_(transparentScroll(this)), wideColumn_(new QWidget)
{
    // The card comes first because the column's constructor takes it. It becomes the column's
    // child further down, and the column in turn passes to narrowScroll_ with setWidget.
    card_ = new AuthCard;
    narrowColumn_ = new NarrowColumn(card_, nullptr);
    auto* column = new QVBoxLayout(narrowColumn_);
    column->setContentsMargins(narrowMargin, narrowMargin, narrowMargin, narrowMargin);
    column->setSpacing(0);
    column->addStretch(1);
    narrowBrand_ = brandLabel(Theme::of(this).text.headlineLarge, 2, true, narrowColumn_);
    column->addWidget(narrowBrand_, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    card_->setParent(narrowColumn_);
    cardLayout_ = new QVBoxLayout(card_);
    cardLayout_->setContentsMargins(16, 16, 16, 16);
    // Centred by stretches rather than by alignment, so the column asks the
    // card's wrapped texts for their height at the card's own width.
    auto* cardRow = new QHBoxLayout;
    cardRow->addStretch(1);
    cardRow->addWidget(card_);
    cardRow->addStretch(1);
    column->addLayout(cardRow);
    column->addSpacing(20);
    narrowFooterSlot_ = new QWidget(narrowColumn_);
    new QVBoxLayout(narrowFooterSlot_);
    narrowFooterSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(narrowFooterSlot_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    narrowScroll_->setWidget(narrowColumn_);
    // QScrollArea::setWidget switches this property on, so it has to be turned off after that
    // call, or the column would hide the frame's background.
    narrowColumn_->setAutoFillBackground(false);

    auto* brand = new QVBoxLayout(brandBlock_);
    brand->setContentsMargins(0, 0, 0, 0);
    brand->setSpacing(0);
    brandCircle_ = new BrandCircle(brandBlock_);
    brand->addWidget(brandCircle_, 0, Qt::AlignHCenter);
    // The circle's widget already ends 26 below the visible ring, so a gap of 24 takes -2 here.
    // placeWide uses the same sum for the block's height.
    brand->addSpacing(24 - 26);
    wideBrand_ = brandLabel(Theme::of(this).text.displayMedium, 1.5, false, brandBlock_);
    brand->addWidget(wideBrand_, 0, Qt::AlignHCenter);
    new QVBoxLayout(wideFooterSlot_);
    wideFooterSlot_->layout()->setContentsMargins(0, 0, 0, 0);

    auto* wideOuter = new QVBoxLayout(wideColumn_);
    wideOuter->setContentsMargins(24, 24, 24, 24);
    // applyLayout inserts the content at index 1, between these two stretches, which centre it.
    // Another item added ahead of them would shift that place.
    wideOuter->addStretch(1);
    wideOuter->addStretch(1);
    wideScroll_->setWidget(wideColumn_);
    wideColumn_->setAutoFillBackground(false);
}

void AuthPageFrame::setContent(QWidget* content)
{
    content_ = content;
    laidOut_ = false;
    // Forced, because the width may be unchanged while the content is new.
    applyLayout(true);
}

void AuthPageFrame::setBrand(core::IconCode icon, const l10n::Text& text)
{
    // The cast holds because the constructor creates brandCircle_ as a BrandCircle.
    static_cast<BrandCircle*>(brandCircle_)->setIcon(icon);
    widgets::setText(wideBrand_, text);
    // Word wrap is also what placeWide looks at to decide whether to measure the title and fit it
    // into the picture panel.
    wideBrand_->setWordWrap(true);
    wideBrand_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    brandBlock_->adjustSize();
    placeWide();
}

void AuthPageFrame::setNarrowHeader(QWidget* header)
{
    auto* column = static_cast<QVBoxLayout*>(narrowColumn_->layout());
    // Room above for the page's back button (44 from the top, 40 high).
    column->setContentsMargins(20, 44 + 40 + 8, 20, 20);
    // The brand label is hidden but stays in the layout, so its index still marks the place for
    // the header.
    const int at = column->indexOf(narrowBrand_);
    narrowBrand_->hide();
    column->insertWidget(at + 1, header, 0, Qt::AlignHCenter);
    narrowHeader_ = header;
    placeWide();
}

void AuthPageFrame::setFooter(QWidget* footer)
{
    footer_ = footer;
    applyLayout(true);
}

// The clearance shortens the scroll area itself, in placeWide, so scrolled content does not run
// under the bands. Only the column's own margins are adjusted here.
void AuthPageFrame::setNarrowClearance(int top, int bottom)
{
    if (top == narrowTop_ && bottom == narrowBottom_)
        return;
    narrowTop_ = top;
    narrowBottom_ = bottom;
    // The clearance already leaves air on its side.
    narrowColumn_->layout()->setContentsMargins(narrowMargin, top > 0 ? 0 : narrowMargin, narrowMargin,
                                                bottom > 0 ? 0 : narrowMargin);
    placeWide();
}

void AuthPageFrame::setWideClearance(int top, int bottom)
{
    if (top == wideTop_ && bottom == wideBottom_)
        return;
    wideTop_ = top;
    wideBottom_ = bottom;
    // Over the band the column still keeps some air: a form taller than the
    // panel would otherwise run flush into the controls below it. The top
    // band brings its own.
    wideColumn_->layout()->setContentsMargins(24, top > 0 ? 0 : 24, 24, bottom > 0 ? 16 : 24);
    // The side margins have just gone back to 24. In the wide layout placeWide widens them again
    // to fit the content, so it must come after.
    placeWide();
}

void AuthPageFrame::applyLayout(bool force)
{
    const bool wide = isWideAuthLayout(width());
    // A resize that stays on the same side of the width limit moves no widgets; callers that
    // changed the content or footer pass force.
    if (!force && laidOut_ && wide == wide_)
        return;
    wide_ = wide;
    laidOut_ = true;
    narrowScroll_->setVisible(!wide);
    brandBlock_->setVisible(wide);
    wideFooterSlot_->setVisible(wide);
    wideScroll_->setVisible(wide);
    if (content_) {
        if (wide) {
            auto* outer = static_cast<QVBoxLayout*>(wideColumn_->layout());
            outer->insertWidget(1, content_, 0, Qt::AlignHCenter);
            content_->setMaximumWidth(panelMaxWidth);
        } else {
            cardLayout_->addWidget(content_);
            content_->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        // Adding the content to the other layout gives it a new parent, and Qt hides a widget
        // whose parent changes, so it is shown again explicitly. The same goes for the footer.
        content_->show();
    }
    if (footer_) {
        QWidget* slot = wide ? wideFooterSlot_ : narrowFooterSlot_;
        slot->layout()->addWidget(footer_);
        footer_->show();
    }
    // Sent before placeWide, so sizes changed by a directly connected slot are already counted in
    // the geometry.
    emit layoutChanged(wide);
    placeWide();
    update();
}

// Sets the geometry of both layouts despite its name: the narrow scroll area and the card are
// placed here too.
void AuthPageFrame::placeWide()
{
    narrowScroll_->setGeometry(rect().adjusted(0, narrowTop_, 0, -narrowBottom_));
    // Nine tenths of the window up to 400: a width of 400 gives a card of 360, and from 445 on it
    // stays at 400.
    card_->setFixedWidth(std::min(cardMaxWidth, static_cast<int>(width() * 0.9)));
    if (narrowHeader_)
        narrowHeader_->setFixedWidth(card_->width());
    // paintEvent computes the same two fifths for the edge of the picture; the two must agree, or
    // the form and its background part.
    const int left = width() * 2 / 5;
    QSize brand = brandBlock_->sizeHint();
    // A page title wraps inside the picture panel.
    if (wideBrand_ && wideBrand_->wordWrap()) {
        const QFontMetrics fm(wideBrand_->font());
        const int natural = fm.horizontalAdvance(wideBrand_->text()) + 4;
        // With left at 400 a title may take 376. One of 500 wraps at 376 and the block is as wide;
        // one of 100 keeps its width in a block of 212, the circle's own.
        const int w = std::max(160 + 2 * 26, std::min(natural, left - 24));
        wideBrand_->setFixedWidth(std::min(natural, left - 24));
        // Reserves the height of all wrapped lines at the width just set, so the width has to be
        // fixed first.
        wideBrand_->setMinimumHeight(wideBrand_->heightForWidth(wideBrand_->width()));
        const int labelW = wideBrand_->width();
        brand = QSize(w, brandCircle_->sizeHint().height() + (24 - 26) + wideBrand_->heightForWidth(labelW));
    }
    brandBlock_->setGeometry((left - brand.width()) / 2, (height() - brand.height()) / 2, brand.width(), brand.height());
    const QSize foot = wideFooterSlot_->sizeHint();
    wideFooterSlot_->setGeometry((left - foot.width()) / 2, height() - 24 - foot.height(), foot.width(), foot.height());
    wideScroll_->setGeometry(left, wideTop_, width() - left, height() - wideTop_ - wideBottom_);
    if (content_ && wide_) {
        const int panel = width() - left;
        const int contentWidth = std::min(panelMaxWidth, panel - 48);
        content_->setFixedWidth(contentWidth);
        // The column as wide as the content: its layout asks the wrapped
        // texts for their height at its own width, and at a wider one they
        // would claim too few lines and be squeezed.
        QLayout* column = wideColumn_->layout();
        const QMargins m = column->contentsMargins();
        // In a panel of 600 the content is 420 wide and each side gets 90. In one of 400 the
        // content shrinks to 352 and the sides stay at 24.
        const int side = std::max(24, (panel - contentWidth) / 2);
        if (m.left() != side)
            column->setContentsMargins(side, m.top(), side, m.bottom());
    }
}

void AuthPageFrame::resizeEvent(QResizeEvent*)
{
    // Returns early while the layout stays the same, so placeWide is called here as well to follow
    // the new size.
    applyLayout(false);
    placeWide();
}

void AuthPageFrame::paintEvent(QPaintEvent*)
{
    const Theme& t = Theme::of(this);
    QPainter p(this);
    if (wide_) {
        const int left = width() * 2 / 5;
        // The cover is made for the whole frame and only its left strip is drawn. The source
        // rectangle counts device pixels, hence the factor: at ratio 2 a strip of 400 reads 800
        // pixels.
        const QPixmap& cover = picture_.coverFor(size(), devicePixelRatioF());
        // Only the left part shows the picture; the right is a solid panel.
        if (!cover.isNull())
            p.drawPixmap(QRectF(0, 0, left, height()), cover,
                         QRectF(0, 0, left * cover.devicePixelRatio(), height() * cover.devicePixelRatio()));
        // The veil darkens the picture under the white brand, more strongly in the dark theme.
        p.fillRect(QRect(0, 0, left, height()), withAlpha(Qt::black, t.dark() ? 0.6 : 0.4));
        p.fillRect(QRect(left, 0, width() - left, height()), t.colors.surface);
        return;
    }
    if (t.dark()) {
        p.fillRect(rect(), t.colors.surface);
        return;
    }
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, t.colors.primary);
    gradient.setColorAt(1, withAlpha(t.colors.primary, 0.8));
    p.fillRect(rect(), gradient);
}

}  // namespace corvanta::account
