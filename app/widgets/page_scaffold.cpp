/*
 * Builds the page frame and its title bar. The frame keeps two notifiers, one for the bar state
 * and one for the keywords, and rebuilds the bar or the chip row when their values change. Search
 * mode is nothing more than the query being set in the bar state: opening and closing change that
 * value, and the rebuild swaps the title for a field or back. The bar places its own children by
 * hand and decides on showing whether its route can be left. Back actions reach the frame through
 * mayPop, where an open search takes precedence over the page's own callback.
 */
#include "widgets/page_scaffold.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "l10n/localized_messages.h"
#include "widgets/chips.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_button.h"
#include "widgets/icons.h"
#include "widgets/kit_texts.h"
#include "widgets/locale_texts.h"
#include "widgets/navigator.h"
#include "widgets/page_pop_guard.h"
#include "widgets/progress.h"
#include "widgets/shadow.h"
#include "widgets/text_label.h"

namespace corvanta::widgets {

namespace {

constexpr IconCode backIcon = 0xE092, closeIcon = 0xE16A, searchIcon = 0xE567;

// Both text roles are set because the title may be a label, which draws with WindowText, or a line
// edit, which draws with Text.
void setTextStyle(QWidget* w, const TextStyle& style, const QColor& color)
{
    w->setFont(style.font());
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    w->setPalette(pal);
}

}  // namespace

// ---- AppBar

AppBar::AppBar(AppBarOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // A given title widget wins over the text, which is then ignored.
    if (options_.titleWidget) {
        title_ = options_.titleWidget;
        title_->setParent(this);
    } else {
        title_ = new TextLabel(options_.title, &TextTheme::titleLarge, &ColorScheme::onSurface, this);
    }
    actionsBox_ = new QWidget(this);
    actionsRow_ = new QHBoxLayout(actionsBox_);
    actionsRow_->setContentsMargins(0, 0, 0, 0);
    actionsRow_->setSpacing(0);
    for (QWidget* a : options_.actions)
        actionsRow_->addWidget(a, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(height);
}

// Deletes the control shown so far, automatic or explicit. Passing null also ends the explicit
// mode, so updateLeading may put the automatic back button in again.
void AppBar::setLeading(QAbstractButton* leading)
{
    delete leading_;
    leading_ = leading;
    explicitLeading_ = leading != nullptr;
    if (leading_) {
        leading_->setParent(this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        leading_->show();
    }
    updateLeading();
    place();
}

// The order of precedence is transparent, then the look, then the colour from the options, then
// the theme's surface.
QColor AppBar::backgroundColor() const
{
    if (options_.transparent)
        return Qt::transparent;
    if (look_)
        return look_->background;
    return options_.backgroundColor.value_or(colorSchemeOf(this).surface);
}

void AppBar::setLook(std::optional<AppBarLook> look)
{
    look_ = std::move(look);
    const ColorScheme& c = colorSchemeOf(this);
    if (look_) {
        setTextStyle(title_, look_->titleStyle.scaled(Theme::of(this).textScale), c.onSurface);
        if (look_->iconColor) {
            IconButtonStyle s;
            s.foreground = *look_->iconColor;
            // Reaches the icon buttons that are in the bar at this moment; one added later keeps
            // its own colours until the next call.
            for (auto* b : findChildren<IconButton*>())
                b->setIconButtonStyle(s);
        }
    }
    update();
}

// Can be called repeatedly: it makes the back button when the route has become leavable, deletes
// it when it no longer is, and otherwise changes nothing. Callers run place afterwards, because
// the title's left edge depends on the result.
void AppBar::updateLeading()
{
    if (explicitLeading_)
        return;
    bool can = false;
    if (options_.automaticLeading) {
        if (Route* r = Route::of(this))
            can = r->navigator() && r->navigator()->canPop() && r->isActive();
    }
    if (can && !leading_) {
        auto* back = new IconButton(backIcon, IconButtonStyle::standard(), this);
        setKitToolTip(back, KitText::back);
        connect(back, &QAbstractButton::clicked, this, [this] {
            if (Navigator* nav = Navigator::of(this)) {
                auto task = nav->maybePop();
                Q_UNUSED(task);
            }
        });
        leading_ = back;
        leading_->show();
    } else if (!can && leading_) {
        delete leading_;
        leading_ = nullptr;
    }
}

void AppBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateLeading();
    place();
    // A page is shown while its route is still being pushed: look again once
    // the push is done.
    QMetaObject::invokeMethod(
        this,
        [this] {
            updateLeading();
            place();
        },
        Qt::QueuedConnection);
}

void AppBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

// With a width of 360, a leading control and 56 px of actions, the control sits at x = 4, the
// title starts at 4 + 48 + 4 = 56, the actions start at 304 and the title gets 304 - 56 - 8 = 240
// px. Without a leading control the title starts at 16.
void AppBar::place()
{
    const int w = width();
    int left = 4;
    if (leading_) {
        leading_->setGeometry(left, (height - 48) / 2, 48, 48);
        left += 48 + 4;
    } else {
        left = 16;
    }
    const QSize actionsSize = actionsBox_->sizeHint();
    const int right = w - actionsSize.width();
    actionsBox_->setGeometry(right, (height - actionsSize.height()) / 2, actionsSize.width(), actionsSize.height());
    const int titleH = std::max(title_->sizeHint().height(), 24);
    if (options_.centerTitle) {
        // The wider side is reserved on both sides, so a centred title overlaps neither. With left
        // = 56 and 104 px of actions in 360, it may be at most 360 - 2 * 104 = 152 px wide. The
        // inner max keeps a very narrow bar from giving a negative width.
        const int tw = std::min(title_->sizeHint().width(), std::max(0, w - 2 * std::max(left, w - right)));
        title_->setGeometry((w - tw) / 2, (height - titleH) / 2, tw, titleH);
    } else {
        title_->setGeometry(left, (height - titleH) / 2, std::max(0, right - left - 8), titleH);
    }
}

void AppBar::paintEvent(QPaintEvent*)
{
    const QColor bg = backgroundColor();
    // A fully transparent bar leaves what the parent has painted visible.
    if (bg.alpha() == 0)
        return;
    QPainter p(this);
    p.fillRect(rect(), bg);
}

// ---- FloatingActionButton

FloatingActionButton::FloatingActionButton(IconCode icon, QWidget* parent) : QWidget(parent), icon_(icon)
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(56, 56);
}

void FloatingActionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& c = colorSchemeOf(this);
    const QRectF box = QRectF(rect());
    QColor fill = c.primaryContainer;
    if (hover_)
        fill = blend(fill, c.onPrimaryContainer, stateLayer::hover);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);
    // The 24 px icon is centred in the fixed 56 px square: 16 + 24 + 16.
    paintIcon(p, icon_, QRectF(16, 16, 24, 24), c.onPrimaryContainer);
}

void FloatingActionButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the button gives no click, so a press can be abandoned by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void FloatingActionButton::enterEvent(QEnterEvent*)
{
    hover_ = true;
    update();
}

void FloatingActionButton::leaveEvent(QEvent*)
{
    hover_ = false;
    update();
}

// ---- PageScaffold

PageScaffold::PageScaffold(PageScaffoldOptions options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      appBarState_(core::AppBarState{options_.actions, options_.searchState, std::nullopt}),
      keywords_(options_.keywords),
      loading_(options_.isLoading)
{
    setAutoFillBackground(false);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    barHost_ = new QWidget(this);
    barHostLayout_ = new QVBoxLayout(barHost_);
    barHostLayout_->setContentsMargins(0, 0, 0, 0);
    column_->addWidget(barHost_);
    progress_ = new LinearProgress(this);
    progress_->setVisible(loading_);
    column_->addWidget(progress_);
    chipRow_ = new QWidget(this);
    chips_ = new FlowLayout(chipRow_);
    chips_->setContentsMargins(16, 8, 16, 8);
    column_->addWidget(chipRow_);
    bodyHost_ = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(bodyHost_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    // The stretch gives the body all the height that the bar, progress and chip rows leave.
    column_->addWidget(bodyHost_, 1);
    setBody(options_.body);
    // setBody owns the body from now on and may delete it later; clearing the option keeps no
    // second pointer to it.
    options_.body = nullptr;

    if (options_.appBar) {
        bar_ = options_.appBar;
        barHostLayout_->addWidget(bar_);
    } else {
        rebuildBar();
    }
    // A bar given from outside is not touched by changes of the bar state.
    appBarState_.listen(this, [this](const core::AppBarState&) {
        if (!options_.appBar)
            rebuildBar();
    });
    keywords_.listen(this, [this](const QStringList&) { rebuildChips(); });
    // The first call is made by hand. It also schedules onKeywordsUpdate, so the callback gets the
    // initial keywords and not only later changes.
    rebuildChips();

    if (options_.floatingActionButton) {
        fab_ = options_.floatingActionButton;
        // The button is in no layout: it floats over the body, and placeFab moves it on every
        // resize.
        fab_->setParent(this);
        fab_->raise();
    }
    // The back action asks the frame first (search open: it only closes).
    new PagePopGuard(new QWidget, [this]() { return mayPop(); }, this);
    // The guard wraps an empty widget and is hidden, as it only carries the question and has
    // nothing to show.
    findChild<PagePopGuard*>()->hide();
}

bool PageScaffold::isSearching() const
{
    const auto& s = appBarState_.value().searchState;
    return s && s->query.has_value();
}

void PageScaffold::openSearch()
{
    core::AppBarState state = appBarState_.value();
    // Nothing happens on a page without search or with the search already open, so a query in
    // progress is not reset.
    if (!state.searchState || state.searchState->query)
        return;
    // An empty query is still a set one, and that alone switches the bar to search mode.
    state.searchState->query = QString();
    appBarState_.set(std::move(state));
    // There is no field when the bar was given from outside.
    if (field_)
        field_->setFocus();
}

void PageScaffold::closeSearch()
{
    if (!isSearching())
        return;
    if (field_) {
        // Without the blocker, clearing would call onSearch through textChanged, and the call
        // below would repeat it.
        const QSignalBlocker block(field_);
        field_->clear();
    }
    core::AppBarState state = appBarState_.value();
    if (state.searchState->onSearch)
        state.searchState->onSearch(QString());
    // Read again because onSearch may have changed the state or removed the search from it;
    // writing back the earlier copy would undo that.
    state = appBarState_.value();
    if (state.searchState) {
        state.searchState->query = std::nullopt;
        appBarState_.set(std::move(state));
    }
}

// With "abc" in the field, the first click empties it and reports an empty text; a second click
// finds it empty and closes the search.
void PageScaffold::clearSearch()
{
    if (!field_ || field_->text().isEmpty()) {
        closeSearch();
        return;
    }
    {
        const QSignalBlocker block(field_);
        field_->clear();
    }
    const auto& s = appBarState_.value().searchState;
    if (s && s->onSearch)
        s->onSearch(QString());
}

void PageScaffold::setSearchState(std::optional<core::AppBarSearchState> searchState)
{
    // Compared with the last configuration, not with the live state. Passing the same
    // configuration again therefore does not close a search the user has opened since.
    if (searchState == options_.searchState)
        return;
    options_.searchState = searchState;
    core::AppBarState state = appBarState_.value();
    state.searchState = std::move(searchState);
    appBarState_.set(std::move(state));
}

void PageScaffold::setLoading(bool loading)
{
    loading_ = loading;
    progress_->setVisible(loading);
}

void PageScaffold::setTitle(const l10n::Text& title)
{
    if (options_.title == title)
        return;
    options_.title = title;
    // While the search is open the rebuild returns early; the new title then appears when the
    // search closes.
    if (!options_.appBar)
        rebuildBar();
}

void PageScaffold::setBody(QWidget* body)
{
    // Setting the current body again must stop here, or it would be deleted and then added to the
    // layout.
    if (body_ == body)
        return;
    delete body_;
    body_ = body;
    if (body_)
        bodyLayout_->addWidget(body_);
}

QCoro::Task<bool> PageScaffold::mayPop()
{
    // The first back action only closes the search and answers false. The next one finds no search
    // open and asks onPop, or allows the pop when there is no callback.
    if (isSearching()) {
        closeSearch();
        co_return false;
    }
    if (options_.onPop) {
        auto task = options_.onPop();
        const bool may = co_await task;
        co_return may;
    }
    co_return true;
}

// Replaces the whole bar instead of editing it. The field and the buttons are children of the old
// bar and go with it, so the pointers to them are cleared right after the delete.
void PageScaffold::rebuildBar()
{
    const bool searching = isSearching();
    // Typing changes no bar state: keep the bar while the mode stays.
    if (ownBar_ && searching && barWasSearching_)
        return;
    const QString keep = field_ ? field_->text() : QString();
    delete ownBar_;
    ownBar_ = nullptr;
    field_ = nullptr;
    searchAction_ = nullptr;
    clearButton_ = nullptr;

    AppBarOptions o;
    const core::AppBarState& state = appBarState_.value();
    if (searching) {
        field_ = new QLineEdit;
        field_->setFrame(false);
        // The lambdas hold this very field, since field_ is reassigned on a rebuild.
        QLineEdit* field = field_;
        const auto showPlaceholder = [field](const QString& text) {
            field->setPlaceholderText(text);
            field->setAccessibleName(text);
        };
        const l10n::Text placeholder = l10n::LocalizedMessages().search();
        showPlaceholder(placeholder);
        widgets::followText(
            field, "placeholderText", placeholder, [field] { return field->placeholderText(); }, showPlaceholder);
        field_->setText(keep);
        field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
        // Connected after setText, so filling the field is not reported as an edit.
        connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
            const auto& s = appBarState_.value().searchState;
            if (s && s->onSearch)
                s->onSearch(text);
        });
        o.titleWidget = field_;
        auto* clear = new IconButton(closeIcon);
        setKitToolTip(clear, KitText::clear);
        connect(clear, &QAbstractButton::clicked, this, [this] { clearSearch(); });
        clearButton_ = clear;
        o.actions.push_back(clear);
    } else {
        o.title = options_.title;
        // Empty factories are skipped. The widgets are made without a parent, and the bar's
        // actions layout adopts them.
        for (const core::WidgetFactory& f : state.actions)
            if (f)
                o.actions.push_back(f(nullptr));
        // With autoAddSearch off, no button is added and the page has to call openSearch itself.
        if (state.searchState && state.searchState->autoAddSearch) {
            auto* search = new IconButton(searchIcon);
            widgets::setToolTip(search, l10n::LocalizedMessages().search());
            connect(search, &QAbstractButton::clicked, this, [this] { openSearch(); });
            searchAction_ = search;
            o.actions.push_back(search);
        }
    }
    o.actions.push_back(new QWidget);  // the trailing gap
    o.actions.back()->setFixedWidth(8);
    o.backgroundColor = options_.backgroundColor;
    ownBar_ = new AppBar(std::move(o), barHost_);
    if (searching) {
        auto* back = new IconButton(backIcon);
        setKitToolTip(back, KitText::back);
        connect(back, &QAbstractButton::clicked, this, [this] { closeSearch(); });
        // An explicit control replaces the automatic one, so back in search mode closes the search
        // and does not leave the route.
        ownBar_->setLeading(back);
    }
    bar_ = ownBar_;
    // Must follow setLeading, because the look recolours only the icon buttons already in the bar.
    applyLook();
    barHostLayout_->addWidget(ownBar_);
    // Remembered for the early return above: only a bar that was built in search mode is kept
    // while searching.
    barWasSearching_ = searching;
    if (searching && isVisible())
        field_->setFocus();
}

void PageScaffold::applyLook()
{
    if (!ownBar_)
        return;
    withSearchTheme(*this, ownBar_);
    // In search mode the field is the bar's title widget, so setLook has just given it the title
    // style. The smaller toolbar style has to be set after that, and the placeholder colour last,
    // on top of the new palette.
    if (field_ && ownBar_->look()) {
        const Theme& theme = Theme::of(this);
        const QColor text = theme.dark() ? QColor(Qt::white) : QColor(0xFF212121);
        setTextStyle(field_, ownBar_->look()->toolbarStyle.scaled(theme.textScale), text);
        QPalette pal = field_->palette();
        pal.setColor(QPalette::PlaceholderText, QColor(0xFF9E9E9E));
        field_->setPalette(pal);
    }
}

void PageScaffold::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The theme may differ once the frame is in its window, so the look is worked out again on
    // showing.
    applyLook();
}

void PageScaffold::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // applyLook changes palettes of the bar's children, not of the frame, so it does not set off
    // this branch again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyLook();
}

void PageScaffold::rebuildChips()
{
    // takeAt only hands the item over, so the chip and its layout item are each deleted here.
    while (QLayoutItem* item = chips_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList words = keywords_.value();
    for (const QString& word : words) {
        auto* chip = new CommonChip(word, std::nullopt, ChipType::delete_, chipRow_);
        chips_->addWidget(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, word] {
            QStringList copy = keywords_.value();
            // Removes every copy of the word: clicking "a" in a, b, a leaves only b.
            copy.removeAll(word);
            keywords_.set(copy);
        });
    }
    // Hiding the empty row also removes its 8 px margins above and below.
    chipRow_->setVisible(!words.isEmpty());
    if (options_.onKeywordsUpdate) {
        // The callback runs later, when the frame may be gone, hence the guarded pointer. It reads
        // the keywords at that time, so it passes on the latest list and not the one this rebuild
        // saw.
        QPointer<PageScaffold> self(this);
        afterNextFrame([self] {
            if (self && self->options_.onKeywordsUpdate)
                self->options_.onKeywordsUpdate(self->keywords_.value());
        });
    }
}

void PageScaffold::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), options_.backgroundColor.value_or(colorSchemeOf(this).surface));
}

void PageScaffold::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFab();
}

// Keeps 16 px to the right and bottom edges: a 56 px button in a 400 by 600 frame goes to (328,
// 528). It is raised again so that no sibling covers it.
void PageScaffold::placeFab()
{
    if (!fab_)
        return;
    const QSize s = fab_->sizeHint();
    fab_->setGeometry(width() - s.width() - 16, height() - s.height() - 16, s.width(), s.height());
    fab_->raise();
}

AppBarLook searchAppBarLook(const Theme& theme)
{
    AppBarLook look;
    look.background = theme.dark() ? QColor(0xFF212121) : QColor(0xFFFFFFFF);
    look.iconColor = QColor(0xFF9E9E9E);
    look.titleStyle = theme.text.titleLarge;
    look.toolbarStyle = theme.text.bodyMedium;
    look.fieldBorder = false;
    return look;
}

QWidget* withSearchTheme(const PageScaffold& frame, AppBar* bar)
{
    if (!bar)
        return bar;
    // The look is made from the current theme on each call, so calling this again is enough to
    // follow a theme change.
    if (frame.isSearching())
        bar->setLook(searchAppBarLook(Theme::of(&frame)));
    else
        bar->setLook(std::nullopt);
    return bar;
}

PageScaffold* findPageScaffoldState(const QWidget* w)
{
    // The search starts at w itself, so a frame passed in is its own answer.
    for (QWidget* p = const_cast<QWidget*>(w); p; p = p->parentWidget())
        if (auto* frame = qobject_cast<PageScaffold*>(p))
            return frame;
    return nullptr;
}

}  // namespace corvanta::widgets
