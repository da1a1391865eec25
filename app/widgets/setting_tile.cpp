/*
 * Builds the settings rows and gives each tap to an action. A release on a tile reaches tap(),
 * which runs the tile's own handler or else the action; the action toggles its switch or starts a
 * coroutine that opens a dialog or page and then passes the result to the stored callback. A list
 * action also looks up the ExpandingContainer that the tile's constructor put around its row, so
 * that the row's place is kept while the page is open. The section and column helpers at the end
 * arrange finished rows.
 */
#include "widgets/setting_tile.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/scheduler.h"
#include "widgets/icons.h"
#include "widgets/page_scaffold.h"
#include "widgets/sheet_props.h"
#include "widgets/switch.h"
#include "widgets/text_label.h"

namespace corvanta::widgets {

// ---- actions

SwitchTileAction::SwitchTileAction(bool value, std::function<void(bool)> onChanged)
    : value_(value), onChanged_(std::move(onChanged))
{
}

QWidget* SwitchTileAction::buildTrailing(SettingTile&)
{
    switch_ = new Switch;
    switch_->setCheckable(true);
    // The initial state is set before the signal is connected, so building the tile does not call
    // the handler.
    switch_->setChecked(value_);
    auto handler = onChanged_;
    QObject::connect(switch_, &QAbstractButton::toggled, switch_, [this, handler](bool on) {
        value_ = on;
        if (handler)
            handler(on);
    });
    return switch_;
}

// Toggling the switch instead of calling the handler sends a tap on the row and a click on the
// switch down the same path, so value_, the switch and the handler stay in step.
void SwitchTileAction::onTap(SettingTile&)
{
    if (switch_)
        switch_->toggle();
}

InputTileAction::InputTileAction(TextInputOptions options, std::function<void(std::optional<QString>)> onChanged)
    : options_(std::move(options)), onChanged_(std::move(onChanged))
{
}

void InputTileAction::onTap(SettingTile& tile)
{
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine frame and live through the co_await, while captures would be gone with the
    // temporary lambda once it first suspends.
    [](QPointer<SettingTile> t, TextInputOptions options,
       std::function<void(std::optional<QString>)> onChanged) -> QCoro::Task<> {
        // Only the coroutine's own copy is changed, so options_ keeps its original texts for the
        // next tap.
        options.title = options.title.current();
        options.suffix = options.suffix.current();
        auto task = showTextInputDialog(t, std::move(options));
        auto text = co_await task;
        // This runs after a cancel too, with an empty optional, and also when the tile was deleted
        // meanwhile, since the callback is a copy. A callback must not count on the tile still
        // being there.
        if (onChanged)
            onChanged(text);
    }(QPointer<SettingTile>(&tile), options_, onChanged_);
}

ListTileAction::ListTileAction(PageBuilder page, ListTileOptions options,
                               std::function<void(std::optional<std::any>)> onChanged)
    : page_(std::move(page)), options_(options), onChanged_(std::move(onChanged))
{
}

void ListTileAction::onTap(SettingTile& tile)
{
    // The constructor wraps the row in a container for list actions only, and this lookup finds
    // it. If there is none, the page is opened directly below.
    auto* container = tile.findChild<ExpandingContainer*>();
    [](QPointer<SettingTile> t, QPointer<ExpandingContainer> box, PageBuilder page, ListTileOptions options,
       std::function<void(std::optional<std::any>)> onChanged) -> QCoro::Task<> {
        // The page is wrapped in a function rather than opened here because expand has to hide the
        // row first. Its captures are copies, and the local itself stays alive in the coroutine
        // frame across both awaits.
        auto open = [t, page, options]() {
            return openAdaptivePage(t, [page](SheetType) { return page(); }, options.maxWidth.value_or(360),
                                    options.asPage);
        };
        std::optional<std::any> result;
        if (box) {
            auto task = box->expand(open);
            result = co_await task;
        } else {
            auto task = open();
            result = co_await task;
        }
        if (onChanged)
            onChanged(result);
    }(QPointer<SettingTile>(&tile), QPointer<ExpandingContainer>(container), page_, options_, onChanged_);
}

// ---- SettingTile

SettingTile::SettingTile(SettingTileOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options))
{
    setCursor(Qt::PointingHandCursor);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* rowWidget = new QWidget;
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(insets());
    row->setSpacing(options_.gap);
    if (options_.leading) {
        row->addWidget(options_.leading, 0, Qt::AlignVCenter);
    }
    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 8, 0, 8);
    text->setSpacing(0);
    QWidget* title = options_.titleWidget
                         ? options_.titleWidget
                         : new TextLabel(options_.title, &TextTheme::bodyLarge, &ColorScheme::onSurface);
    text->addWidget(title);
    QWidget* subtitle = options_.subtitleWidget;
    if (!subtitle && options_.subtitle)
        subtitle = new TextLabel(*options_.subtitle, &TextTheme::bodyMedium, &ColorScheme::onSurfaceVariant);
    if (subtitle) {
        // Wrapping is set only on subtitles that are labels; any other widget is laid out as it
        // comes.
        if (auto* label = qobject_cast<QLabel*>(subtitle))
            label->setWordWrap(true);
        text->addWidget(subtitle);
    }
    row->addLayout(text, 1);
    // The action is asked for its trailing widget during construction, when options_ is already
    // set but trailing() is still null.
    if (options_.action)
        trailing_ = options_.action->buildTrailing(*this);
    if (trailing_)
        row->addWidget(trailing_, 0, Qt::AlignVCenter);
    rowWidget->setMinimumHeight(56);
    // The container goes around the row alone, inside the tile, so hiding the row leaves the tile
    // in its parent's layout.
    if (dynamic_cast<ListTileAction*>(options_.action.get()))
        outer->addWidget(new ExpandingContainer(rowWidget));
    else
        outer->addWidget(rowWidget);
}

// Explicit insets win, then the action's default, then 16 on both sides. A switch tile without
// insets of its own thus gets 16 at the left and 8 at the right.
QMargins SettingTile::insets() const
{
    if (options_.insets)
        return *options_.insets;
    return options_.action ? options_.action->defaultInsets() : QMargins(16, 0, 16, 0);
}

ExpandingContainer* SettingTile::container() const
{
    return findChild<ExpandingContainer*>();
}

// A handler in the options replaces the action's tap entirely: with one set on a switch tile,
// tapping the row no longer toggles the switch, though the switch itself still can be clicked.
void SettingTile::tap()
{
    if (options_.onTap) {
        options_.onTap();
        return;
    }
    if (options_.action)
        options_.action->onTap(*this);
}

QSize SettingTile::sizeHint() const
{
    QSize s = QWidget::sizeHint();
    return {s.width(), std::max(s.height(), 56)};
}

void SettingTile::paintEvent(QPaintEvent*)
{
    if (!hover_)
        return;
    QPainter p(this);
    p.fillRect(rect(), withAlpha(colorSchemeOf(this).onSurface, stateLayer::hover));
}

void SettingTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Testing the position on release lets the user drop a tap by dragging off the tile before
    // letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void SettingTile::enterEvent(QEnterEvent*)
{
    hover_ = true;
    update();
}

void SettingTile::leaveEvent(QEvent*)
{
    hover_ = false;
    update();
}

// ---- ExpandingContainer

ExpandingContainer::ExpandingContainer(QWidget* tile, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    holder_ = new HideableChild(tile, this);
    layout->addWidget(holder_);
}

// Hides the row behind a placeholder of its size, awaits the page, then shows the row again and
// frees the size after the transition. The result is returned even if the container was deleted in
// the meantime.
QCoro::Task<std::optional<std::any>> ExpandingContainer::expand(
    std::function<QCoro::Task<std::optional<std::any>>()> open)
{
    // The container can be destroyed while the page is open, so after the co_await members are
    // reached only through this guarded pointer.
    QPointer<ExpandingContainer> self(this);
    // The size is read while the row is still shown and laid out; hiding it first could let the
    // layout shrink the holder.
    holder_->setPlaceholderSize(holder_->size());
    holder_->setIsVisible(false);
    auto task = open();
    auto result = co_await task;
    if (self) {
        self->holder_->setIsVisible(true);
        // The place stays fixed while the page's closing transition runs.
        base::scheduler().singleShot(base::Millis(transition.count()), [self] {
            if (self)
                self->holder_->setPlaceholderSize(std::nullopt);
        });
    }
    co_return result;
}

// ---- SectionHeader, ListSection

SectionHeader::SectionHeader(const l10n::Text& title, std::vector<QWidget*> actions, QMargins padding, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding);
    row->setSpacing(4);
    // The title takes all the spare width, which pushes the actions to the end of the row.
    row->addWidget(new TextLabel(title, &TextTheme::titleMedium, &ColorScheme::primary), 1);
    for (QWidget* a : actions)
        row->addWidget(a, 0, Qt::AlignVCenter);
}

ListSection::ListSection(const l10n::Text& title, QWidget* body, std::vector<core::WidgetFactory> actions,
                         QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PageScaffoldOptions o;
    o.title = title;
    o.actions = std::move(actions);
    o.body = body;
    layout->addWidget(new PageScaffold(std::move(o)));
}

// The column is returned without a parent, so the caller has to place or own it. The rows become
// children of the inner widget, which the scroll area owns in turn.
QWidget* settingsColumn(const std::vector<QWidget*>& rows)
{
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setObjectName(QStringLiteral("settingsColumn"));
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("settingsColumnInner"));
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    for (QWidget* w : rows)
        column->addWidget(w);
    // The stretch takes the height left over, so a short list stays at the top instead of
    // spreading its rows.
    column->addStretch(1);
    area->setWidget(inner);
    // Transparent without a style sheet: a sheet here would repolish every
    // row each time the page is reparented. setWidget turns the fill on.
    inner->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

}  // namespace corvanta::widgets
