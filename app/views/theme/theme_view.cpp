/*
 * Builds the theme page from sections that both show the stored theme and write to it. Control
 * runs in a circle: a click or drag writes to themeSettingProvider, directly or through
 * ThemeColorState, and the callbacks bound to the providers then bring the widgets into line. The
 * mode, pure black and text scale sections adjust their widgets in place. The colour section
 * instead replaces its tiles and header buttons, and puts that off to a later turn of the event
 * loop when a change asks for it. The container is kept by reference or address throughout, so it
 * must outlive the page.
 */
#include "views/theme/theme_view.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/coro.h"
#include "l10n/localized_messages.h"
#include "storage/color_scheme.h"
#include "widgets/layout_helpers.h"
#include "widgets/app_card.h"
#include "widgets/boxes.h"
#include "widgets/button.h"
#include "widgets/color_scheme_box.h"
#include "widgets/icon_button.h"
#include "widgets/icons.h"
#include "widgets/page_pop_guard.h"
#include "widgets/setting_tile.h"
#include "widgets/sheet_props.h"
#include "widgets/switch.h"
#include "widgets/text_label.h"
#include "widgets/theme_scope.h"

namespace corvanta::views {

using namespace widgets;

namespace {

// Must equal the 16 in colorTileSide, or the columns no longer fill the width exactly.
constexpr int gridGap = 16;

QHBoxLayout* rowLayout(QWidget* owner, QMargins margins, int spacing)
{
    // Giving the owner to the constructor installs the layout on it, so the owner must not have a
    // layout yet.
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(margins);
    row->setSpacing(spacing);
    return row;
}

// Fills itself with its first child and centres the second over it.
class OverlayTile : public QWidget {
public:
    OverlayTile(QWidget* under, QWidget* over) : under_(under), over_(over)
    {
        // The order of the two setParent calls sets the stacking: the child added last lies on
        // top. A null under leaves just the centred widget, as for the add tile.
        if (under_)
            under_->setParent(this);
        over_->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (under_)
            under_->setGeometry(rect());
        const QRect r(QPoint(0, 0), over_->sizeHint());
        // Moves the rectangle by the distance between the centres. In a tile of 67 with a child of
        // 48 the centres are 33 and 23, so the child starts at 10.
        over_->setGeometry(r.translated(rect().center() - r.center()));
    }

private:
    QWidget* under_;
    QWidget* over_;
};

}  // namespace

// ---- ThemeSection ----

ThemeSection::ThemeSection(core::IconCode icon, const l10n::Text& title, QWidget* content, QWidget* parent)
    : QWidget(parent), header_(new AppCardHeader(icon, title))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // The side margins of 16 belong to the header's row alone; the content reaches the full width
    // and brings its own margins.
    auto* headerRow = new QWidget;
    rowLayout(headerRow, {16, 0, 16, 0}, 0)->addWidget(header_);
    column->addWidget(headerRow);
    column->addWidget(content);
}

void ThemeSection::setActions(QWidget* actions)
{
    header_->setActions(actions);
}

// ---- ThemeModeSection ----

std::vector<ThemeModeItem> themeModeItems()
{
    const l10n::LocalizedMessages msgs;
    return {{core::ThemeMode::system, 0xF0787, msgs.auto_()},
            {core::ThemeMode::light, 0xE37A, msgs.light()},
            {core::ThemeMode::dark, 0xE1B0, msgs.dark()}};
}

ThemeModeSection::ThemeModeSection(rx::Container& container, QWidget* parent) : QWidget(parent)
{
    const l10n::LocalizedMessages msgs;
    auto* strip = new QWidget;
    auto* row = rowLayout(strip, {16, 0, 16, 0}, 16);
    const std::vector<ThemeModeItem> items = themeModeItems();
    for (const ThemeModeItem& item : items) {
        auto* card = new AppCard(CommonCardType::plain);
        card->setTappable(true);
        card->setFixedHeight(56);
        auto* line = new QWidget;
        auto* lineRow = rowLayout(line, {}, 8);
        lineRow->addWidget(new MaterialIcon(item.icon));
        lineRow->addWidget(new TextLabel(item.label, &TextTheme::bodyMedium, &ColorScheme::onSurface));
        card->contentLayout()->setContentsMargins(16, 0, 16, 0);
        card->contentLayout()->addWidget(line, 0, Qt::AlignVCenter);
        // Copied out of the item because the list is local to the constructor, while the
        // connection lasts as long as the card.
        const core::ThemeMode mode = item.themeMode;
        rx::Container* c = &container;
        connect(card, &AppCard::tapped, this, [c, mode] { setThemeMode(*c, mode); });
        row->addWidget(card);
        cards_.push_back(card);
    }
    // Takes the spare width when the strip is wider than its cards, which keeps them together at
    // the start.
    row->addStretch(1);
    auto* scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->setWidget(strip);
    scroller->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which turns the background filling of its widget on.
    strip->setAutoFillBackground(false);
    // Leaves room for a card's height and for the shadow margin above and below it.
    scroller->setFixedHeight(56 + 2 * AppCard::shadowMargin(AppCardStyle::standard()));
    // The scroll area resizes the strip to its viewport. This minimum, measured once the cards are
    // in the row, stops it from squeezing them, so a narrow page scrolls instead.
    strip->setMinimumWidth(strip->sizeHint().width());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new ThemeSection(0xE10D, msgs.themeMode(), scroller));

    // The callback keeps its own copy of items. cards_ was filled in the same order, so one index
    // serves both.
    container.bind(this, storage::themeSettingProvider, [this, items](const core::ThemeProps& props) {
        for (std::size_t i = 0; i < items.size(); ++i)
            cards_[i]->setSelected(items[i].themeMode == props.themeMode);
    });
}

// ---- ColorGrid ----

ColorGrid::ColorGrid(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth, and the grid's height would not
    // follow its number of rows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ColorGrid::setTiles(std::vector<QWidget*> tiles)
{
    for (QWidget* old : tiles_) {
        // deleteLater keeps the old tiles alive until control is back in the event loop, so a tile
        // may still be handling an event. Hiding them keeps them from showing among the new ones
        // until then.
        old->hide();
        old->deleteLater();
    }
    tiles_ = std::move(tiles);
    for (QWidget* t : tiles_) {
        t->setParent(this);
        // Changing a widget's parent hides it, so it must be shown again when the grid is already
        // visible.
        t->show();
    }
    // New tiles need not change the grid's size, so no resize event may come to place them.
    // updateGeometry then tells the parent layout that the height may differ.
    place();
    updateGeometry();
}

int ColorGrid::columns() const
{
    return colorGridColumns(width());
}

int ColorGrid::heightForWidth(int width) const
{
    const int c = colorGridColumns(width);
    const double side = colorTileSide(width, c);
    // Rounds up in whole numbers: with 5 columns, 20 tiles give 24 / 5 = 4 rows and 21 give 25 / 5
    // = 5.
    const int rows = (static_cast<int>(tiles_.size()) + c - 1) / c;
    // Without this an empty grid would come out at minus one gap.
    if (rows == 0)
        return 0;
    // At a width of 400, 4 rows of 67.2 and 3 gaps make 316.8, rounded up to 317 so that the last
    // row is not cut.
    return static_cast<int>(std::ceil(rows * side + (rows - 1) * gridGap));
}

QSize ColorGrid::sizeHint() const
{
    const int w = width() > 0 ? width() : 320;
    return {w, heightForWidth(w)};
}

void ColorGrid::resizeEvent(QResizeEvent*)
{
    place();
}

void ColorGrid::place()
{
    const int c = colorGridColumns(width());
    const double side = colorTileSide(width(), c);
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        // Fills row by row: with 5 columns, tile 7 is in column 2 of row 1. At a width of 400 it
        // starts at 166.4 and 83.2.
        const int col = static_cast<int>(i) % c;
        const int row = static_cast<int>(i) / c;
        const double x = col * (side + gridGap);
        const double y = row * (side + gridGap);
        // Rounded only here, from the exact position, so the rounding errors do not add up along a
        // row.
        tiles_[i]->setGeometry(QRectF(x, y, side, side).toRect());
    }
}

// ---- ThemeColorSection ----

ThemeColorSection::ThemeColorSection(rx::Container& container, std::optional<ThemeAsks> asks, QWidget* parent)
    : QWidget(parent), container_(container)
{
    const l10n::LocalizedMessages msgs;
    // Without asks from the caller the real dialogs are used, opened from this section. The state
    // is a child of the section and goes with it.
    state_ = new ThemeColorState(container, asks ? std::move(*asks) : ThemeAsks::dialogs(this, container), this);
    grid_ = new ColorGrid;
    auto* gridRow = new QWidget;
    rowLayout(gridRow, {16, 0, 16, 0}, 0)->addWidget(grid_);
    section_ = new ThemeSection(0xE46B, msgs.themeColor(), gridRow);
    ThemeColorState* state = state_;
    auto* guard = new PagePopGuard(section_, [state]() -> QCoro::Task<bool> {
        auto task = state->onPop();
        const bool mayLeave = co_await task;
        co_return mayLeave;
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(guard);

    // Deleting a colour changes both the theme and deleteTarget, so both of these callbacks run;
    // the pending flag makes one rebuild of them.
    container.bind(this, themeColorViewProvider, [this](const ThemeColorView&) { scheduleRebuild(); }, false);
    state_->deleteTarget.listen(this, [this](const SeedColor&) { scheduleRebuild(); });
    // The first build. It uses state_, section_ and grid_, so it comes after they are set.
    rebuild();
}

void ThemeColorSection::scheduleRebuild()
{
    // Later: the change may come from a click on a tile or button the
    // rebuild replaces.
    if (rebuildPending_)
        return;
    rebuildPending_ = true;
    // With this as the context, the queued call is dropped if the section is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A show may have rebuilt directly in the meantime and cleared the flag; the queued
            // call then has nothing left to do.
            if (rebuildPending_)
                rebuild();
        },
        Qt::QueuedConnection);
}

void ThemeColorSection::showEvent(QShowEvent*)
{
    // A change of brightness gives the tiles other previews.
    if (ThemeScope* scope = ThemeScope::find(this); scope && !followsScope_) {
        // A widget can be shown many times, and the flag keeps it to one connection. If no scope
        // was found the flag stays false and the next show looks again.
        followsScope_ = true;
        connect(scope, &ThemeScope::themeChanged, this, [this] { scheduleRebuild(); });
    }
    rebuild();
}

ColorSchemeBox* ThemeColorSection::tileOf(SeedColor value) const
{
    // None equals none, so the system tile is found in the same way as a colour. The box returned
    // lasts only until the next rebuild replaces the tiles.
    for (const auto& [v, box] : boxes_) {
        if (v == value)
            return box;
    }
    return nullptr;
}

QWidget* ThemeColorSection::buildTile(SeedColor value, const ThemeColorView& view, core::Brightness brightness,
                                      int side)
{
    // Stays empty for the system colour. A stored colour is cut back to its 32 ARGB bits, the
    // reverse of the widening in handleAddColor.
    std::optional<std::uint32_t> seed;
    if (value)
        seed = static_cast<std::uint32_t>(*value);
    const storage::ColorScheme preview = container_.read(storage::genColorSchemeProvider({brightness, seed, true}));
    // The comparison also holds for none on both sides, which marks the system tile as selected
    // when no colour is set.
    auto* box = new ColorSchemeBox(preview, value == view.primaryColor, nullptr, side);
    ThemeColorState* state = state_;
    connect(box, &QAbstractButton::clicked, state, [state, value] { state->tapTile(value); });
    auto* press = new LongPressBox(box);
    connect(press, &LongPressBox::longPressed, state, [state, value] { state->longPressTile(value); });
    // Records the box itself, not the wrapper around it that goes into the grid.
    boxes_.emplace_back(value, box);
    // The test for none is needed: outside delete mode the target is none as well, and the system
    // tile would otherwise match it and get a delete button.
    if (!value || value != state_->deleteTarget.value())
        return press;
    // The marked colour: a delete button over the tile.
    deleteButton_ = new IconButton(0xE1B9, IconButtonStyle::tonal().withIconSize(30));
    // A click handler cannot await, so the task is detached and goes on by itself while the
    // confirmation is open.
    connect(deleteButton_, &QAbstractButton::clicked, state, [state] {
        base::detach(state->handleDeleteColor(), "handleDeleteColor");
    });
    return new OverlayTile(press, deleteButton_);
}

void ThemeColorSection::rebuild()
{
    // Cleared first, so that a change arriving during the build can ask for another one.
    rebuildPending_ = false;
    const l10n::LocalizedMessages msgs;
    const ThemeColorView view = container_.read(themeColorViewProvider);
    const bool deleting = state_->inDeleteMode();
    ThemeColorState* state = state_;

    auto* actions = new QWidget;
    auto* row = rowLayout(actions, {}, 8);
    // The earlier buttons go with the actions widget that is replaced below. Null here makes the
    // accessors report only the buttons built this time.
    schemeButton_ = cancelButton_ = nullptr;
    resetButton_ = nullptr;
    if (!deleting) {
        schemeButton_ = new Button(schemeVariantText(view.schemeVariant), ButtonStyle::filled().compact());
        connect(schemeButton_, &QAbstractButton::clicked, state, [state] {
            base::detach(state->handleChangeSchemeVariant(), "handleChangeSchemeVariant");
        });
        row->addWidget(schemeButton_);
        // With the factory colours and variant in place there is nothing to reset, so the button
        // is left out.
        if (!view.isFactory) {
            resetButton_ = new IconButton(0xE523, IconButtonStyle::tonal().withIconSize(20).compact());
            connect(resetButton_, &QAbstractButton::clicked, state, [state] {
                base::detach(state->handleResetTheme(), "handleResetTheme");
            });
            row->addWidget(resetButton_);
        }
    } else {
        cancelButton_ = new Button(msgs.cancel(), ButtonStyle::filled().compact());
        connect(cancelButton_, &QAbstractButton::clicked, state, [state] { state->cancelDelete(); });
        row->addWidget(cancelButton_);
    }
    section_->setActions(actions);

    const core::Brightness brightness = Theme::of(this).colors.brightness;
    // Falls back to the same 320 as ColorGrid::sizeHint while the grid has no width, which gives 4
    // columns of 68.
    const int width = grid_->width() > 0 ? grid_->width() : 320;
    const int side = static_cast<int>(colorTileSide(width, colorGridColumns(width)));
    // These must be cleared before the tiles are built: buildTile adds to boxes_ and sets
    // deleteButton_ for the marked colour.
    boxes_.clear();
    deleteButton_ = nullptr;
    addButton_ = nullptr;
    std::vector<QWidget*> tiles;
    // The system tile comes first, then the colours in stored order, then the add tile outside
    // delete mode. Three colours make five tiles, or four in delete mode.
    tiles.push_back(buildTile(std::nullopt, view, brightness, side));
    for (std::int64_t color : view.primaryColors)
        tiles.push_back(buildTile(color, view, brightness, side));
    if (!deleting) {
        IconButtonStyle style = IconButtonStyle::tonal().withIconSize(32);
        style.foreground = Theme::of(this).colors.primary;
        addButton_ = new IconButton(0xE047, style);
        connect(addButton_, &QAbstractButton::clicked, state, [state] {
            base::detach(state->handleAddColor(), "handleAddColor");
        });
        tiles.push_back(new OverlayTile(nullptr, addButton_));
    }
    grid_->setTiles(std::move(tiles));
}

// ---- PureBlackTile ----

PureBlackTile::PureBlackTile(rx::Container& container, QWidget* parent) : QWidget(parent)
{
    const l10n::LocalizedMessages msgs;
    rx::Container* c = &container;
    const bool on = container.read(storage::themeSettingProvider).pureBlack;
    tile_ = new SettingTile({.title = msgs.pureBlackMode(),
                             .leading = new MaterialIcon(0xF04D8),
                             .insets = QMargins(16, 0, 8, 0),
                             .action = std::make_unique<SwitchTileAction>(on, [c](bool v) { setPureBlack(*c, v); })});
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(tile_);
    // The cast rests on the SwitchTileAction given to the tile above; another kind of action there
    // needs a change here.
    auto* action = static_cast<SwitchTileAction*>(tile_->action());
    container.bind(this, storage::themeSettingProvider, [action](const core::ThemeProps& p) {
        // A toggle that already agrees is left alone, as after its own click. The change matters
        // when the setting was written elsewhere.
        if (action->toggle() && action->toggle()->isChecked() != p.pureBlack)
            action->toggle()->setChecked(p.pureBlack);
    });
}

// ---- ScaleSlider ----

namespace {
// Also the inset of the track at both ends, so that the thumb stays inside the widget at the
// minimum and the maximum.
constexpr double thumbRadius = 10;
constexpr double trackHeight = 4;
}  // namespace

// The maximum must be greater than the minimum, since painting divides by their difference.
ScaleSlider::ScaleSlider(double minimum, double maximum, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), value_(minimum)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ScaleSlider::setValue(double value)
{
    // Emits nothing on purpose: TextScaleSection calls this from its settings callback, where a
    // signal would write the setting again.
    value_ = std::clamp(value, minimum_, maximum_);
    update();
}

void ScaleSlider::pickAt(double x)
{
    // The lower limit of 1 avoids dividing by zero when the widget is no wider than the thumb. At
    // a width of 220 the span is 200, so x = 110 gives t = 0.5, which is 1.1 between 0.8 and 1.4.
    const double span = std::max(1.0, width() - 2 * thumbRadius);
    const double t = std::clamp((x - thumbRadius) / span, 0.0, 1.0);
    const double next = minimum_ + t * (maximum_ - minimum_);
    // A drag held beyond the left end keeps giving the minimum, and this stops it from emitting on
    // every move.
    if (next == value_)
        return;
    value_ = next;
    update();
    emit valueChanged(value_);
}

void ScaleSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pickAt(event->position().x());
}

void ScaleSlider::mouseMoveEvent(QMouseEvent* event)
{
    // A move event names no button of its own, so the buttons held down are tested instead. Each
    // move of a drag that changes the value emits it, without waiting for the release.
    if (event->buttons() & Qt::LeftButton)
        pickAt(event->position().x());
}

void ScaleSlider::paintEvent(QPaintEvent*)
{
    const ColorScheme& colors = Theme::of(this).colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The reverse of pickAt: 1.1 between 0.8 and 1.4 is 0.5, which puts the thumb at 110 in a
    // width of 220.
    const double t = (value_ - minimum_) / (maximum_ - minimum_);
    const double left = thumbRadius, right = width() - thumbRadius;
    const double x = left + t * (right - left);
    const double cy = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(colors.surfaceContainerHighest);
    p.drawRoundedRect(QRectF(left, cy - trackHeight / 2, right - left, trackHeight), 2, 2);
    p.setBrush(colors.primary);
    // Painted over the full track and ending at the thumb's centre, so the thumb drawn next covers
    // its end.
    p.drawRoundedRect(QRectF(left, cy - trackHeight / 2, x - left, trackHeight), 2, 2);
    p.drawEllipse(QPointF(x, cy), thumbRadius, thumbRadius);
}

// ---- TextScaleSection ----

TextScaleSection::TextScaleSection(rx::Container& container, QWidget* parent) : QWidget(parent)
{
    const l10n::LocalizedMessages msgs;
    rx::Container* c = &container;
    const core::TextScale initial = container.read(storage::themeSettingProvider).textScale;
    tile_ = new SettingTile({.title = msgs.textScale(),
                             .leading = new MaterialIcon(0xE649),
                             .insets = QMargins(16, 0, 8, 0),
                             .action = std::make_unique<SwitchTileAction>(initial.enable, [c](bool on) {
                                 // Reads the stored value at the moment of the click, because
                                 // setTextScale replaces both fields and an older copy would undo
                                 // a scale chosen since.
                                 core::TextScale next = c->read(storage::themeSettingProvider).textScale;
                                 next.enable = on;
                                 setTextScale(*c, next);
                             })});
    slider_ = new ScaleSlider(0.8, 1.4);
    slider_->setValue(initial.scale);
    connect(slider_, &ScaleSlider::valueChanged, this, [c](double scale) {
        // Read afresh for the same reason, here to keep the switch as it is.
        core::TextScale next = c->read(storage::themeSettingProvider).textScale;
        next.scale = scale;
        setTextScale(*c, next);
    });
    // The slider sits inside the input blocker, which sits inside the greyscale box, so only the
    // outermost goes into the row. The two flags are opposites and must be changed together.
    disabled_ = new DisabledBox(slider_, initial.enable);
    grey_ = new GreyscaleBox(disabled_, !initial.enable);
    percent_ = new TextLabel(textScalePercent(initial.scale), &TextTheme::bodyMedium, &ColorScheme::onSurface);
    percent_->setContentsMargins(0, 0, 4, 0);
    // Keeps the slider's width steady while the number of digits changes, as long as the text fits
    // in 48.
    percent_->setMinimumWidth(48);
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* sliderRow = new QWidget;
    auto* row = rowLayout(sliderRow, {16, 0, 16, 0}, 32);
    row->addWidget(grey_, 1);
    row->addWidget(percent_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(tile_);
    column->addWidget(sliderRow);

    auto* action = static_cast<SwitchTileAction*>(tile_->action());
    container.bind(this, storage::themeSettingProvider, [this, action](const core::ThemeProps& p) {
        const core::TextScale& s = p.textScale;
        if (action->toggle() && action->toggle()->isChecked() != s.enable)
            action->toggle()->setChecked(s.enable);
        // Runs after the slider's own writes too, and then sets the value it already shows.
        // Because setValue is silent, the circle ends here.
        slider_->setValue(s.scale);
        percent_->setText(textScalePercent(s.scale));
        disabled_->setInputEnabled(s.enable);
        grey_->setGreyscale(!s.enable);
    });
}

// ---- ThemeView ----

ThemeView::ThemeView(rx::Container& container, QWidget* parent) : QWidget(parent)
{
    const l10n::LocalizedMessages msgs;
    colorSection_ = new ThemeColorSection(container);
    std::vector<QWidget*> rows{new ThemeModeSection(container), widgets::verticalGap(16), colorSection_, widgets::verticalGap(16),
                               new PureBlackTile(container), widgets::verticalGap(16), new TextScaleSection(container), widgets::verticalGap(32)};
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new ListSection(msgs.theme(), settingsColumn(rows)));
}

QCoro::Task<> openThemeView(QWidget* context, rx::Container& container)
{
    // The page builder captures this pointer by value, so it does not depend on the coroutine's
    // own parameters.
    rx::Container* c = &container;
    auto task = openAdaptivePage(context, [c](SheetType) { return new ThemeView(*c); }, 350);
    // The task ends when the one from openAdaptivePage does, so a caller can await it.
    co_await task;
}

}  // namespace corvanta::views
