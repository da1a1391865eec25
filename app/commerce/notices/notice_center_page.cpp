/*
 * Shows notices as cards that open on a click, inside a page or a sheet frame. NoticeCenterPage
 * creates the state and follows its signals: changed() replaces the whole body, toggled() reaches
 * a card through sync(), and refused() shows a snack bar. Cards keep no open flag of their own; a
 * click goes to the state, and sync() reads the answer back from it. The constructor, the refresh
 * action, the retry button and the refresh indicator all load through the state's loadNotices().
 * The frame must be built before the first rebuild(), which fills it.
 */
#include "commerce/notices/notice_center_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/coro.h"
#include "commerce/knowledge/content_label.h"
#include "commerce/page_look.h"
#include "commerce/rich_text/rich_text_view.h"
#include "l10n/localized_messages.h"
#include "widgets/bottom_sheet.h"
#include "widgets/button.h"
#include "widgets/icon_button.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/progress.h"
#include "widgets/refresh_indicator.h"
#include "widgets/remote_image.h"
#include "widgets/shadow.h"

namespace corvanta::commerce {

using widgets::Button;
using widgets::ButtonStyle;
using widgets::CircularProgress;
using widgets::ColorScheme;
using widgets::IconButton;
using widgets::RefreshIndicator;
using widgets::RemoteImage;
using widgets::SheetProps;
using widgets::SheetType;
using widgets::TextTheme;
using widgets::Theme;
using widgets::paintIcon;
using widgets::remoteImageLoader;
using widgets::showSnackBar;
using widgets::withAlpha;
using base::Json;

namespace {

// Used both for the layers in NoticeCard::paintEvent() and for the bottom margin in placeList(),
// so a change here moves both.
constexpr int shadowRoom = 3;

QPainterPath bottomRounded(const QRectF& r, double radius)
{
    QPainterPath p;
    // The rectangle starts one radius above r, which puts its rounded top corners outside the
    // clip. With a radius of 12 and r 40 high, the shape is 52 high and the lower 40 remain,
    // square above and round below.
    p.addRoundedRect(r.adjusted(0, -radius, 0, 0), radius, radius);
    QPainterPath clip;
    clip.addRect(r);
    return p.intersected(clip);
}

// A box painting a fill under its children (the card's header and body).
class FillBox : public QWidget {
public:
    using Shape = QPainterPath (*)(const QRectF&, double);
    FillBox(QColor ColorScheme::*role, double opacity, Shape shape)
        : role_(role)
        , opacity_(opacity)
        , shape_(shape)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // role_ points to a member of ColorScheme and is resolved on each paint, so a new theme
        // needs a repaint but no new widget.
        p.fillPath(shape_(QRectF(rect()), cardRadius), withAlpha(Theme::of(this).colors.*role_, opacity_));
    }

private:
    QColor ColorScheme::*role_;
    double opacity_;
    Shape shape_;
};


QWidget* newNoticeLoadingView()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("loading"));
    auto* column = new QVBoxLayout(box);
    column->addWidget(new CircularProgress, 0, Qt::AlignCenter);
    return box;
}

// No notice: the icon, the text and its description.
QWidget* newNoNoticeView()
{
    const l10n::LocalizedMessages m;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("noNotice"));
    auto* column = new QVBoxLayout(box);
    column->setSpacing(0);
    // This stretch and the equal one at the end share the spare height, which keeps the group in
    // the vertical middle.
    column->addStretch(1);
    column->addWidget(new ContentIcon(0xF236, 48, &ColorScheme::primary, 0.5), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(new ContentLabel(m.noNotice(), &TextTheme::titleLarge, QFont::Normal,
                                       &ColorScheme::onSurface),
                      0, Qt::AlignHCenter);
    column->addSpacing(8);
    auto* desc = new ContentLabel(m.noNoticeDesc(), &TextTheme::bodyMedium, QFont::Normal,
                                  &ColorScheme::onSurface, 0.6);
    desc->setAlignment(Qt::AlignCenter);
    desc->setWordWrap(true);
    // Added without a layout alignment so that the label gets the full column width to wrap in;
    // the centring comes from its own text alignment.
    column->addWidget(desc);
    column->addStretch(1);
    return box;
}

}  // namespace

// ---- picture ----

NoticePicture::NoticePicture(const QString& url, QWidget* parent)
    : QWidget(parent)
    , image_(remoteImageLoader().load(url))
{
    setObjectName(QStringLiteral("noticePicture"));
    // The height is fixed from the start, so the content below does not jump when the picture
    // arrives.
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // qOverload selects the update() without arguments, as QWidget has several. With this as the
    // receiver, the connection ends with the widget.
    connect(image_.get(), &RemoteImage::changed, this, qOverload<>(&QWidget::update));
}

bool NoticePicture::showsPlaceholder() const
{
    return !image_->isLoaded();
}

void NoticePicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Wide enough to cover the box at its width; the height follows the aspect.
    const double dpr = devicePixelRatioF();
    // The request is in device pixels: a width of 601 at a ratio of 1.5 is 901.5 and is rounded up
    // to 902, so the image never falls short of the box.
    const int w = int(std::ceil(width() * dpr));
    image_->request(QSize(w, w * 2));
}

void NoticePicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const Theme& theme = Theme::of(this);
    // The null test also protects the divisions below, since a null image has width and height 0.
    if (image_->isLoaded() && !image_->image().isNull()) {
        const QImage& img = image_->image();
        // Cover: scale to fill both sides, crop the overflow around the centre.
        const double scale = std::max(width() / double(img.width()), height / double(img.height()));
        // Taking the larger ratio fills both sides. A 300 by 200 image in a box of 600 by 200 has
        // ratios 2 and 1, so it is drawn at 600 by 400 from y = -100, losing 100 above and 100
        // below.
        const QSizeF drawn(img.width() * scale, img.height() * scale);
        const QRectF target((width() - drawn.width()) / 2, (height - drawn.height()) / 2, drawn.width(), drawn.height());
        p.setClipRect(rect());
        p.drawImage(target, img);
        return;
    }
    // Reached while there is no image to draw. The icon is added only after a failure, so a
    // picture still on its way shows the plain fill.
    p.fillRect(rect(), theme.colors.surfaceContainer);
    if (image_->isFailed())
        paintIcon(p, 0xE334, QRectF(width() / 2.0 - 24, height / 2.0 - 24, 48, 48), theme.colors.onSurfaceVariant);
}

// ---- card ----

NoticeCard::NoticeCard(NoticeCenterState* state, int index, NoticeFields fields, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , index_(index)
    , fields_(std::move(fields))
    , column_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("noticeCard"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    header_ = new FillBox(&ColorScheme::primaryContainer, 0.5, &topRounded);
    header_->setObjectName(QStringLiteral("noticeHeader"));
    header_->setCursor(Qt::PointingHandCursor);
    // The header is a plain widget without a click signal, so the card watches its events and
    // handles the release in eventFilter().
    header_->installEventFilter(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(0);
    row->addWidget(new ContentIcon(0xE138, 20, &ColorScheme::onPrimaryContainer));
    row->addSpacing(8);
    auto* title = new ContentLabel(fields_.title, &TextTheme::bodyMedium, QFont::DemiBold,
                                   &ColorScheme::onPrimaryContainer);
    title->setObjectName(QStringLiteral("noticeTitle"));
    title->setElided(true);
    // The label shortens a long title, and the tooltip is where the full text can still be read.
    title->setToolTip(fields_.title);
    row->addWidget(title, 1);
    row->addSpacing(8);
    const QString date = fields_.createdAt ? noticeDate(*fields_.createdAt) : QString();
    // A missing date and one that formats to nothing are treated alike: icon, gaps and label are
    // all left out, and the title takes the width.
    if (!date.isEmpty()) {
        row->addWidget(new ContentIcon(0xEF11, 14, &ColorScheme::onPrimaryContainer, 0.8));
        row->addSpacing(4);
        auto* dateLabel = new ContentLabel(date, &TextTheme::bodySmall, QFont::Medium,
                                           &ColorScheme::onPrimaryContainer, 0.8);
        dateLabel->setObjectName(QStringLiteral("noticeDate"));
        row->addWidget(dateLabel);
        row->addSpacing(8);
    }
    stateIcon_ = new ContentIcon(0xE246, 20, &ColorScheme::onPrimaryContainer);
    row->addWidget(stateIcon_);
    column_->addWidget(header_);

    if (!fields_.imageUrl.isEmpty()) {
        // Created without a parent; addWidget() gives it to the card, because column_ is the
        // card's own layout.
        picture_ = new NoticePicture(fields_.imageUrl);
        column_->addWidget(picture_);
    }
    // A notice without text gets no hint, and hint_ stays null; sync() tests for that.
    if (!fields_.content.isEmpty()) {
        hint_ = new QWidget;
        hint_->setObjectName(QStringLiteral("noticeHint"));
        hint_->setCursor(Qt::PointingHandCursor);
        hint_->installEventFilter(this);
        auto* h = new QHBoxLayout(hint_);
        h->setContentsMargins(16, 12, 16, 12);
        h->setSpacing(0);
        h->addWidget(new ContentIcon(0xE33D, 14, &ColorScheme::onSurfaceVariant, 0.7));
        h->addSpacing(6);
        h->addWidget(new ContentLabel(l10n::LocalizedMessages().clickToViewDetails(), &TextTheme::bodySmall,
                                      QFont::Normal, &ColorScheme::onSurfaceVariant, 0.7));
        h->addStretch(1);
        column_->addWidget(hint_);
    }
    // Comes last because sync() needs stateIcon_ and hint_. It also opens the card at once if the
    // state already holds it as expanded, as can happen after a rebuild.
    sync();
}

void NoticeCard::sync()
{
    // The state is the only source of the open flag, so calling sync() again without a change
    // alters nothing.
    const bool open = state_->isExpanded(index_);
    stateIcon_->setCode(open ? 0xE245 : 0xE246);
    if (hint_)
        hint_->setVisible(!open);
    if (open && !bodyBox_) {
        // Built on first opening: closed cards never lay out their text.
        bodyBox_ = new FillBox(&ColorScheme::surfaceContainerHighest, 0.3, &bottomRounded);
        bodyBox_->setObjectName(QStringLiteral("noticeBody"));
        auto* inner = new QVBoxLayout(bodyBox_);
        inner->setContentsMargins(16, 16, 16, 16);
        inner->addWidget(buildNoticeRichText(fields_.content));
        column_->addWidget(bodyBox_);
    }
    // Closing only hides the body. The laid-out text is kept, and a later opening shows it without
    // building it again.
    if (bodyBox_)
        bodyBox_->setVisible(open);
}

bool NoticeCard::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == header_ || watched == hint_) && event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        // The mouse stays with the pressed widget until release, so the position may lie outside
        // it. Pressing, dragging off and letting go therefore toggles nothing.
        if (e->button() == Qt::LeftButton && static_cast<QWidget*>(watched)->rect().contains(e->position().toPoint())) {
            state_->toggleNotice(index_);
            // Ends the event here, so the header or hint does not process the release as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NoticeCard::paintEvent(QPaintEvent*)
{
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect());
    // Elevation 2 with a primary-tinted shadow, drawn as a soft rim below.
    for (int i = 1; i <= shadowRoom; ++i) {
        QPainterPath s;
        s.addRoundedRect(card.adjusted(-i + 1, -i + 2, i - 1, i), cardRadius + i, cardRadius + i);
        p.fillPath(s, withAlpha(theme.colors.primary, 0.2 / (2 * i)));
    }
    QPainterPath path;
    path.addRoundedRect(card, cardRadius, cardRadius);
    // Painted after the rim layers so that it covers their middle. FillBox uses the same
    // cardRadius, which lets the body's lower corners follow this outline.
    p.fillPath(path, theme.colors.surfaceContainerLow);
}

// ---- page ----

NoticeCenterPage::NoticeCenterPage(SheetType sheetType, std::vector<Json> initialNotices, NoticeServices services,
                                   QWidget* parent)
    : QWidget(parent)
    , sheetType_(sheetType)
    , state_(new NoticeCenterState(std::move(services), std::move(initialNotices), this))
{
    setObjectName(QStringLiteral("noticeCenter"));
    // Must precede rebuild(), which uses refreshAction_ and bodyLayout_ without testing them.
    buildNoticeFrame();
    connect(state_, &NoticeCenterState::changed, this, &NoticeCenterPage::rebuild);
    // A toggle updates the card in place. A full rebuild would replace the scroll area and lose
    // the scroll position.
    connect(state_, &NoticeCenterState::toggled, this, [this](int index) {
        if (index >= 0 && index < int(cards_.size()))
            cards_[std::size_t(index)]->sync();
    });
    connect(state_, &NoticeCenterState::refused, this,
            [this] { showSnackBar(this, l10n::LocalizedMessages().noRefresh(), snackDuration); });
    const bool load = state_->needsLoad();
    // The first body is built directly, because without a load no changed() need follow. The
    // signals are connected by now, so a load started below is heard from its first step.
    rebuild();
    if (load)
        base::detach(state_->loadNotices(), "notices");
}

int NoticeCenterPage::sidePadding(int windowWidth)
{
    return windowWidth >= 600 ? 16 : 12;
}

void NoticeCenterPage::buildNoticeFrame()
{
    refreshAction_ = new IconButton(0xE514);
    refreshAction_->setObjectName(QStringLiteral("refresh"));
    widgets::setToolTip(refreshAction_, l10n::LocalizedMessages().refresh());
    connect(refreshAction_, &IconButton::clicked, this, [this] { base::detach(state_->loadNotices(), "notices"); });
    // The host stays for the life of the page while rebuild() swaps only what lies in bodyLayout_,
    // so the frame and its refresh action survive every load.
    bodyHost_ = new QWidget;
    bodyLayout_ = new QVBoxLayout(bodyHost_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    // Both kinds of frame come from SheetProps: a page with its title bar, or a sheet.
    frame_ = new SheetProps(sheetType_, bodyHost_, l10n::LocalizedMessages().noticeCenter(), {refreshAction_});
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(frame_);
}

void NoticeCenterPage::syncFlags()
{
    // Both flags follow the same state value. While a refresh runs the action is disabled and
    // cannot start another; the next rebuild() after it ends enables it again.
    refreshAction_->setBusy(state_->isRefreshing());
    refreshAction_->setEnabled(!state_->isRefreshing());
}

void NoticeCenterPage::rebuild()
{
    syncFlags();
    if (body_) {
        // A hidden widget takes no space in a layout, so the old body does not share the height
        // with the new one until it is deleted.
        body_->hide();
        // Deletion waits for the event loop because rebuild() may run while a child of the old
        // body, such as the retry button, is still emitting its signal.
        body_->deleteLater();
    }
    // The cards, the indicator and the list layout belong to the old body. They are dropped before
    // building, since bodies other than the list do not set them again and the pointers would
    // dangle.
    cards_.clear();
    refresh_ = nullptr;
    listColumn_ = nullptr;
    body_ = buildNoticeBody();
    bodyLayout_->addWidget(body_, 1);
}

QWidget* NoticeCenterPage::buildNoticeBody()
{
    // The order matters: loading hides an older error or list, and an error is tested before
    // emptiness so that a failed load is not shown as having no notices.
    if (state_->isLoading())
        return newNoticeLoadingView();
    if (state_->errorMessage())
        return buildNoticeError();
    if (state_->notices().empty())
        return newNoNoticeView();
    return buildNoticeList();
}

QWidget* NoticeCenterPage::buildNoticeError()
{
    const l10n::LocalizedMessages m;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("noticeError"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(new ContentIcon(0xE238, 48, &ColorScheme::error), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(new ContentLabel(m.loadingFailed(), &TextTheme::titleLarge, QFont::Normal,
                                       &ColorScheme::onSurface),
                      0, Qt::AlignHCenter);
    column->addSpacing(8);
    // Needs an error message to be set; buildNoticeBody() calls this only after testing for one.
    auto* text = new ContentLabel(*state_->errorMessage(), &TextTheme::bodyMedium, QFont::Normal,
                                  &ColorScheme::error);
    text->setObjectName(QStringLiteral("errorText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(16);
    auto* retry = new Button(m.retry(), ButtonStyle::elevated());
    retry->setObjectName(QStringLiteral("retry"));
    connect(retry, &Button::clicked, this, [this] { base::detach(state_->loadNotices(), "notices"); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

QWidget* NoticeCenterPage::buildNoticeList()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("noticeList"));
    listColumn_ = new QVBoxLayout(content);
    listColumn_->setSpacing(cardGap);
    for (int i = 0; i < int(state_->notices().size()); ++i) {
        if (NoticeCard* card = buildNoticeCard(i)) {
            cards_.push_back(card);
            listColumn_->addWidget(card);
        }
    }
    // Takes up the spare height, so a few cards stay at the top at their own height instead of
    // being spread over the page.
    listColumn_->addStretch(1);
    // Called here because a rebuild need not bring a resize of the page, and the new layout would
    // keep its default margins until one came.
    placeList();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("noticeScroll"));
    makeScrollAreaTransparent(scroll);
    // Lets the content follow the width of the view. With the horizontal bar off, long titles
    // shorten instead of widening the list.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // setWidget turns the fill on.
    content->setAutoFillBackground(false);
    // The callback holds a guarded pointer and ends at once if the page has been destroyed before
    // it is called.
    refresh_ = new RefreshIndicator(scroll, [self = QPointer<NoticeCenterPage>(this)]() -> QCoro::Task<> {
        if (!self)
            co_return;
        auto task = self->state_->loadNotices();
        // Awaited rather than detached, so the task handed to the indicator finishes only when the
        // load does.
        co_await task;
    });
    return refresh_;
}

NoticeCard* NoticeCenterPage::buildNoticeCard(int index)
{
    std::optional<NoticeFields> fields = readNotice(state_->notices()[std::size_t(index)]);
    // A notice that cannot be read yields null, and buildNoticeList() leaves it out.
    if (!fields)
        return nullptr;
    return new NoticeCard(state_, index, std::move(*fields));
}

void NoticeCenterPage::placeList()
{
    // Resizes also arrive while the loading, error or empty view is shown, and then there is no
    // list layout.
    if (!listColumn_)
        return;
    // The window decides, not the page: a sheet 400 wide in a window 1200 wide gets 16 at each
    // side, and a window of 599 gets 12.
    const int side = sidePadding(window() ? window()->width() : width());
    // The cards' shadow rim needs room inside the padding.
    listColumn_->setContentsMargins(side, 8, side, 8 + cardGap - shadowRoom);
}

void NoticeCenterPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The window may have crossed the limit in sidePadding(), so the margins are worked out again.
    placeList();
}

QWidget* newNoticeCenterPage(SheetType sheetType, std::vector<Json> initialNotices)
{
    // The widget has no parent yet, so the caller must place it in a parent or delete it.
    return new NoticeCenterPage(sheetType, std::move(initialNotices));
}

}  // namespace corvanta::commerce
