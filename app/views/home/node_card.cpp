/*
 * Draws the home page's node card and runs the sheet it opens for picking a node. NodeCard derives
 * a small state from the container's groups, account status and profiles and replaces its
 * NodeCardContent when that state changes; the content keeps its own text and delay badge current
 * in between. A tap opens the sheet or, when nothing can be selected, a snack bar. Each opening
 * makes one NodeSheetNotifiers, shared by the header buttons, the status line and the coroutines
 * they start. In the sheet, SelectionWatcher closes it after a new pick, and a zero-delay timer
 * scrolls the grid to the selected node.
 */
#include "views/home/node_card.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/compute_groups.h"
#include "l10n/localized_messages.h"
#include "l10n/message_lookup.h"
#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/proxy_state.h"
#include "storage/state_notifiers.h"
#include "views/proxies/delay_badge.h"
#include "views/proxies/latency_test.h"
#include "views/proxies/proxies_view.h"
#include "views/proxies/proxy_card.h"
#include "widgets/animated_size.h"
#include "widgets/animation_controller.h"
#include "widgets/app_card.h"
#include "widgets/bottom_sheet.h"
#include "widgets/curves.h"
#include "widgets/draggable_sheet.h"
#include "widgets/icon_button.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/one_line.h"
#include "widgets/progress.h"
#include "widgets/sheet_props.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"
#include "window/app_controller.h"
#include "window/controller_lookups.h"
#include "window/navigation_shell.h"

namespace corvanta::views {

namespace {

constexpr core::IconCode nodeIcon = 0xE1C8, chevronIcon = 0xE15F, renewIcon = 0xE62F, latencyIcon = 0xE0EE,
                         closeIcon = 0xE16A;

// A function-local static returned by reference, so setSyncServices() writes the same object that
// the renew button reads. It starts empty, which the button takes as a request for the default
// services.
std::function<account::SyncServices()>& syncServicesSlot()
{
    static std::function<account::SyncServices()> slot;
    return slot;
}

// Progress has no case of its own: it shares the blue default with unknown kinds, so a new kind
// looks like progress until it gets a case here and in statusIcon().
QColor statusColor(int kind)
{
    switch (kind) {
    case NodeSheetStatus::success:
        return QColor(0x4C, 0xAF, 0x50);
    case NodeSheetStatus::error:
        return QColor(0xF4, 0x43, 0x36);
    default:
        return QColor(0x21, 0x96, 0xF3);
    }
}

core::IconCode statusIcon(int kind)
{
    switch (kind) {
    case NodeSheetStatus::success:
        return 0xE15A;
    case NodeSheetStatus::error:
        return 0xE238;
    default:
        return 0xE33D;
    }
}

// Starts from the widget's own font and changes size, weight and spacing only. Pixel sizes are
// whole, so 12.5 becomes 13, and Qt refuses zero or less, so px must round to at least 1. The
// spacing is in pixels, not percent.
QFont sizedFont(const QWidget* w, double px, QFont::Weight weight, double spacing)
{
    QFont f = w->font();
    f.setPixelSize(static_cast<int>(std::round(px)));
    f.setWeight(weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

// A round badge with an icon, tinted or dimmed.
class RoundIcon : public QWidget {
public:
    RoundIcon(core::IconCode icon, int diameter, int iconSize, bool active, QWidget* parent)
        : QWidget(parent), icon_(icon), iconSize_(iconSize), active_(active)
    {
        setFixedSize(diameter, diameter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto& c = widgets::Theme::of(this).colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One tint serves both parts, the icon as it is and the disc behind it at 0.12, so the
        // active and inactive looks differ by this line alone.
        const QColor tint = active_ ? c.primary : widgets::withAlphaF(c.onSurface, 0.3);
        p.setPen(Qt::NoPen);
        p.setBrush(widgets::withAlphaF(tint, 0.12));
        p.drawEllipse(QRectF(rect()));
        // Centred in doubles, so an odd difference keeps its half pixel. A 36 badge with a 20 icon
        // starts the box at 8.
        const QRectF box((width() - iconSize_) / 2.0, (height() - iconSize_) / 2.0, iconSize_, iconSize_);
        widgets::paintIcon(p, icon_, box, tint);
    }

private:
    core::IconCode icon_;
    int iconSize_;
    bool active_;
};

// A label with a fixed font in a theme colour at an opacity; a catalogue
// text again in each new language.
class PlainText : public QWidget {
public:
    PlainText(const l10n::Text& text, QFont font, double opacity, QWidget* parent, QColor color = {})
        : QWidget(parent), font_(std::move(font)), opacity_(opacity), color_(color)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The font never changes after construction, so the height is settled once and a new text
        // affects the width hint only.
        setFixedHeight(QFontMetrics(font_).height() + 2);
        setText(text);
    }
    // Shows the text at once, then registers it to follow the language. The follower gets
    // showText() and not setText(), which would register again from inside the update.
    void setText(const l10n::Text& t)
    {
        showText(t);
        widgets::followText(
            this, "text", t, [this] { return text_; }, [this](const QString& next) { showText(next); });
    }
    const QString& text() const { return text_; }
    void setOpacity(double o)
    {
        opacity_ = o;
        update();
    }
    // Zero width lets a layout squeeze the label below its text, and paintEvent() then elides it.
    // A label that must stay whole needs a minimum width of its own, as SheetAction sets.
    QSize minimumSizeHint() const override { return {0, height()}; }
    QSize sizeHint() const override
    {
        // Measures the same oneLine() form that paintEvent() draws, with 2 pixels to spare before
        // eliding starts.
        return {QFontMetrics(font_).horizontalAdvance(widgets::oneLine(text_)) + 2, height()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font_);
        // An invalid colour, the constructor's default, means the theme's onSurface. It is looked
        // up at each paint, so no colour of an old theme is kept.
        p.setPen(widgets::withAlphaF(color_.isValid() ? color_ : widgets::Theme::of(this).colors.onSurface, opacity_));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(widgets::oneLine(text_), Qt::ElideRight, width()));
    }

private:
    void showText(const QString& t)
    {
        text_ = t;
        updateGeometry();
        update();
    }

    QString text_;
    QFont font_;
    double opacity_;
    QColor color_;
};

// A circular action of the sheet's header with its label below.
class SheetAction : public QWidget {
public:
    SheetAction(core::IconCode icon, const l10n::Text& label, bool narrow, QWidget* parent) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        widgets::IconButtonStyle style = widgets::IconButtonStyle::tonal();
        style.size = narrow ? 36 : 40;
        style.iconSize = narrow ? 18 : 20;
        button = new widgets::IconButton(icon, style, this);
        widgets::setToolTip(button, label);
        column->addWidget(button, 0, Qt::AlignHCenter);
        text = new PlainText(label, sizedFont(this, narrow ? 10 : 11, QFont::DemiBold, 0), 1.0, this);
        // Overrides the label's zero minimum, so that a crowded header can't elide the action's
        // name.
        text->setMinimumWidth(text->sizeHint().width());
        // After the label's own follower: as wide as the new text.
        PlainText* shown = text;
        widgets::onLocaleChange(shown, [shown] { shown->setMinimumWidth(shown->sizeHint().width()); });
        column->addWidget(text, 0, Qt::AlignHCenter);
    }
    void setBusy(bool busy)
    {
        button->setBusy(busy);
        button->setEnabled(!busy);
        text->setOpacity(busy ? 0.4 : 1.0);
    }
    widgets::IconButton* button;
    PlainText* text;
};

// The status line at the bottom of the sheet. Cleared, it keeps showing
// the last status while its frame slides it out.
class StatusLine : public QWidget {
public:
    // Holds a share of the notifiers, so they live at least as long as the line that listens to
    // them. It is built without a parent; inFrame() hands it to the AnimatedSize.
    explicit StatusLine(std::shared_ptr<NodeSheetNotifiers> sheet) : sheet_(std::move(sheet))
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12 + widgets::viewPaddingBottom());
        row->setSpacing(12);
        icon_ = new widgets::MaterialIcon(0xE33D, 20, this);
        spinner_ = new widgets::CircularProgress({20, 2.5, {}}, this);
        message_ = new QLabel(this);
        message_->setWordWrap(true);
        message_->setFont(sizedFont(this, 14, QFont::Medium, 0));
        row->addWidget(icon_, 0, Qt::AlignTop);
        row->addWidget(spinner_, 0, Qt::AlignTop);
        row->addWidget(message_, 1);
    }

    // In a 200 ms size animation, so it slides in and out.
    static widgets::AnimatedSize* inFrame(std::shared_ptr<NodeSheetNotifiers> sheet, QWidget* parent)
    {
        auto* line = new StatusLine(sheet);
        auto* frame = new widgets::AnimatedSize(line, std::chrono::milliseconds(200), widgets::curves::easeInOutCubic, parent);
        // Must come before show(), which refreshes the frame through this pointer. The direct
        // show() below applies the status as it stands now, and the listener handles later
        // changes.
        line->frame_ = frame;
        sheet->status.listen(line, [line](const std::optional<NodeSheetStatus>& s) { line->show(s); });
        line->show(sheet->status.value());
        return frame;
    }

    bool hasHeightForWidth() const override { return true; }
    // Cleared means zero height, although the children still hold the last status; the frame
    // animates between the two heights. The message wraps, so the full height depends on the
    // width.
    int heightForWidth(int w) const override { return shown_ ? layout()->totalHeightForWidth(w) : 0; }
    QSize sizeHint() const override { return {QWidget::sizeHint().width(), shown_ ? QWidget::sizeHint().height() : 0}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // No status has come yet, so there is no kind to take a colour from.
        if (!last_)
            return;
        const QColor c = statusColor(last_->kind);
        QPainter p(this);
        p.fillRect(rect(), widgets::withAlphaF(c, 0.12));
        p.fillRect(QRect(0, 0, width(), 1), widgets::withAlphaF(c, 0.30));
    }

private:
    // A status restyles the children and is kept in last_. An empty one only clears shown_ and
    // leaves the children alone, so the line still has its content while it slides out. Inside
    // this class the name hides QWidget::show().
    void show(const std::optional<NodeSheetStatus>& s)
    {
        shown_ = s.has_value();
        if (s) {
            last_ = s;
            const QColor c = statusColor(s->kind);
            // Exactly one of icon and spinner is visible at a time. The hidden one is given the
            // new colour too, so a later switch needs no extra step.
            const bool progress = s->kind == NodeSheetStatus::inProgress;
            icon_->setVisible(!progress);
            spinner_->setVisible(progress);
            icon_->setCode(statusIcon(s->kind));
            icon_->setColor(c);
            spinner_->setColor(c);
            QPalette pal = message_->palette();
            pal.setColor(QPalette::WindowText, c);
            message_->setPalette(pal);
            widgets::setText(message_, s->message);
        }
        update();
        // The height may have changed with the text or with shown_, so the frame has to measure
        // again. The pointer is null until inFrame() sets it.
        if (frame_)
            frame_->refresh();
    }

    std::shared_ptr<NodeSheetNotifiers> sheet_;
    widgets::AnimatedSize* frame_ = nullptr;
    std::optional<NodeSheetStatus> last_;
    bool shown_ = false;
    widgets::MaterialIcon* icon_;
    widgets::CircularProgress* spinner_;
    QLabel* message_;
};

// The sheet's surface: top corners of 24 and a soft shadow above.
class SheetPanel : public QWidget {
public:
    explicit SheetPanel(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const widgets::Theme& t = widgets::Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The rectangle runs 24 past the bottom edge, so its lower round corners fall outside the
        // widget and only the top ones show.
        path.addRoundedRect(QRectF(0, 0, width(), height() + 24), 24, 24);
        p.fillPath(path, t.colors.surface);
    }
};

// The drag handle of the sheet.
class DragHandle : public QWidget {
public:
    // 12 above the bar, 5 for the bar and 10 below, 27 in all. paintEvent() repeats the 12 and the
    // 5, so they have to change together.
    explicit DragHandle(QWidget* parent) : QWidget(parent) { setFixedHeight(12 + 5 + 10); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(widgets::withAlphaF(widgets::Theme::of(this).colors.onSurface, 0.2));
        p.drawRoundedRect(QRectF((width() - 40) / 2.0, 12, 40, 5), 2.5, 2.5);
    }
};

}  // namespace

// The limit itself is not narrow: 399 gives true, 400 false.
bool isNarrowWidth(int screenWidth) { return screenWidth < 400; }

// The first name in list order that equals or contains the global group's name wins, otherwise the
// first name of all; an empty list gives none. Only the candidate is upper-cased, so the constant
// must be upper case for the containing test to match.
std::optional<QString> nodeCardGroupName(const std::vector<QString>& names)
{
    if (names.empty())
        return std::nullopt;
    for (const QString& n : names) {
        if (n == window::globalGroupName || n.toUpper().contains(window::globalGroupName))
            return n;
    }
    return names.front();
}

// The order of the tests decides the text. Without nodes, a selectable card invites an update and
// any other shows the account's message or the invalid-subscription text. With nodes, the
// selection is shown, or the no-nodes text if it is missing.
l10n::Text nodeCardText(bool hasNodes, bool canSelect, const storage::AccountStatus& account,
                        const std::optional<QString>& selection, const std::vector<core::Group>& groups)
{
    const l10n::LocalizedMessages texts;
    if (!hasNodes && canSelect)
        return texts.clickToUpdateNodes();
    if (!hasNodes)
        return account.message ? l10n::Text(*account.message) : texts.invalidSubscription();
    // An empty selection reads as a missing one.
    if (!selection || selection->isEmpty())
        return texts.noNodesAvailable();
    // The selection may itself be a group. For a URLTest or Fallback group with a current node,
    // both are named, as in "自动选择 → A" when the group's now is "A". Other group types, an empty
    // now and plain nodes fall through to the selection's own name.
    if (const core::Group* g = core::findGroupByName(groups, *selection)) {
        const QString now = g->now.value_or(QString());
        if (!now.isEmpty() && g->type == core::GroupType::URLTest)
            return QStringLiteral("自动选择") + QStringLiteral(" → ") + now;
        if (!now.isEmpty() && g->type == core::GroupType::Fallback)
            return QStringLiteral("故障转移") + QStringLiteral(" → ") + now;
    }
    return *selection;
}

// Scroll position for the row of the card at index. With index 7, 2 columns and a height of 60,
// the row is 3 and the result 3 * 60 + 2 * 8 + 16 = 212; row 0 gives 8. A column count below 1
// counts as 1, which avoids a division by zero.
int selectedNodeOffset(int index, int columns, double cardHeight)
{
    const int row = index / std::max(1, columns);
    return static_cast<int>(std::round(row * cardHeight + (row - 1) * 8 + 16));
}

// ---- NodeCardContent

NodeCardContent::NodeCardContent(rx::Container& container, std::optional<QString> currentGroupName, bool hasNodes,
                                 bool canSelect, bool isNarrow, QWidget* parent)
    : QWidget(parent),
      container_(container),
      group_(std::move(currentGroupName)),
      hasNodes_(hasNodes),
      canSelect_(canSelect),
      isNarrow_(isNarrow)
{
    const l10n::LocalizedMessages texts;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new RoundIcon(nodeIcon, isNarrow ? 36 : 40, isNarrow ? 20 : 22, canSelect, this));
    row->addSpacing(isNarrow ? 10 : 12);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(new PlainText(texts.nodeSelection(), sizedFont(this, isNarrow ? 11 : 13, QFont::Medium, 0.3), 0.7, this));
    // Starts empty; refresh() at the end of the constructor fills it.
    textBox_ = new PlainText({}, sizedFont(this, isNarrow ? 13 : 15, QFont::DemiBold, 0.1), 1.0, this);
    textBox_->setObjectName(QStringLiteral("nodeText"));
    column->addWidget(textBox_);
    row->addLayout(column, 1);
    badgeSlot_ = new QWidget(this);
    auto* slotLayout = new QHBoxLayout(badgeSlot_);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(badgeSlot_);
    auto* chevron = new RoundIcon(chevronIcon, isNarrow ? 28 : 30, isNarrow ? 20 : 22, canSelect, this);
    row->addWidget(chevron);

    auto again = [this](const auto&) { refresh(); };
    container_.bind(this, storage::groupsProvider, again, false);
    container_.bind(this, storage::accountStatusProvider, again, false);
    // The group is fixed for the life of this widget, so its selection is bound once. A different
    // group needs a new NodeCardContent, which NodeCard::rebuild() makes.
    if (hasNodes_ && group_)
        container_.bind(this, storage::getSelectedProxyNameProvider(*group_), again, false);
    refresh();
}

// The member has a plain widget type because PlainText is local to this source. The cast holds as
// long as the constructor assigns nothing but a PlainText.
QString NodeCardContent::nodeText() const { return static_cast<const PlainText*>(textBox_)->text(); }

// Recomputes the text and the badge from the container, whichever provider changed. It keeps no
// partial state, so it can run at any time once the constructor has made the text and the badge
// slot.
void NodeCardContent::refresh()
{
    const std::vector<core::Group>& groups = container_.read(storage::groupsProvider);
    const storage::AccountStatus account = container_.read(storage::accountStatusProvider);
    std::optional<QString> selection;
    std::optional<QString> testUrl;
    if (hasNodes_ && group_) {
        selection = container_.read(storage::getSelectedProxyNameProvider(*group_));
        // A group without a test URL gives an empty string, while a group that isn't found leaves
        // testUrl unset; the badge receives that difference.
        if (const core::Group* g = core::findGroupByName(groups, *group_))
            testUrl = g->testUrl.value_or(QString());
    }
    static_cast<PlainText*>(textBox_)->setText(nodeCardText(hasNodes_, canSelect_, account, selection, groups));
    const bool showBadge = hasNodes_ && canSelect_ && selection && !selection->isEmpty();
    const std::optional<QString> wanted = showBadge ? selection : std::nullopt;
    // The badge is keyed by node name. Group updates arrive with the name unchanged, and returning
    // here keeps the existing badge instead of building a new one for each.
    if (wanted == badgeFor_)
        return;
    badgeFor_ = wanted;
    // Deleting the widget also takes it out of the slot's layout, so the slot holds one badge at
    // most.
    delete badge_;
    badge_ = nullptr;
    if (wanted) {
        badge_ = new DelayBadge(container_, *wanted, testUrl, isNarrow_, badgeSlot_);
        badgeSlot_->layout()->addWidget(badge_);
    }
}

// ---- SelectionWatcher

SelectionWatcher::SelectionWatcher(rx::Container& container, std::function<void()> onSelected, QWidget* child,
                                   QWidget* parent)
    : QWidget(parent), container_(container), onSelected_(std::move(onSelected)), child_(child)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child_);
    container_.bind(this, storage::currentGroupsStateProvider, [this](const core::GroupsState&) { track(); });
}

// Follows the selection of the first current group. An empty list keeps the group tracked so far,
// and an unchanged name returns early, so an update of the same group neither listens twice nor
// resets the remembered selection.
void SelectionWatcher::track()
{
    const auto& groups = container_.read(storage::currentGroupsStateProvider).value;
    if (groups.empty())
        return;
    const QString name = groups.front().name;
    if (trackedGroupName_ == name)
        return;
    trackedGroupName_ = name;
    // Read before listening, so the node already selected when the sheet opens is not taken for a
    // new pick.
    rememberedSelection_ = container_.read(storage::getSelectedProxyNameProvider(name));
    selection_ = container_.listen(storage::getSelectedProxyNameProvider(name),
                                   [this](const std::optional<std::optional<QString>>& prev,
                                          const std::optional<QString>& next) {
                                       // Two optionals are folded into one: no earlier value and
                                       // an earlier value without a selection both become none.
                                       changed(prev ? *prev : std::nullopt, next);
                                   });
}

// Accepts a change only if it names a node other than the previous and the remembered one. With A
// remembered, B schedules the callback; a C arriving before it runs is dropped because pending_ is
// set, and a repeated B later is ignored.
void SelectionWatcher::changed(const std::optional<QString>& previous, const std::optional<QString>& next)
{
    if (pending_ || !next || next->isEmpty() || next == previous || next == rememberedSelection_)
        return;
    pending_ = true;
    rememberedSelection_ = next;
    QPointer<SelectionWatcher> self(this);
    // The callback waits for the next turn of the event loop, so it doesn't run in the middle of
    // the notification that reported the pick. The watcher may be gone by then, hence the guarded
    // pointer.
    base::scheduler().singleShot(std::chrono::milliseconds(0), [self] {
        if (!self)
            return;
        self->pending_ = false;
        if (self->onSelected_)
            self->onSelected_();
    });
}

// ---- NodeCard

void NodeCard::setSyncServices(std::function<account::SyncServices()> services)
{
    syncServicesSlot() = std::move(services);
}

NodeCard::NodeCard(rx::Container& container, QWidget* parent) : QWidget(parent), container_(container)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    card_ = new widgets::AppCard(widgets::CommonCardType::plain, this);
    card_->setRadius(16);
    card_->setTappable(true);
    layout->addWidget(card_);
    connect(card_, &widgets::AppCard::tapped, this, &NodeCard::tap);
    auto again = [this](const auto&) { rebuild(); };
    container_.bind(this, storage::currentGroupsStateProvider, again, false);
    container_.bind(this, storage::accountStatusProvider, again, false);
    // Reduces the profiles to the one fact the card uses: whether the subscription profile has a
    // URL. rebuild() makes the same test, and the two must stay equal, or a change that matters
    // there would not trigger it.
    container_.bindSelect(this, storage::profilesProvider,
                          [](const storage::Profiles& profiles) {
                              return std::any_of(profiles.begin(), profiles.end(), [](const core::Profile& p) {
                                  return p.id == window::AppController::subscriptionProfileId && !p.url.isEmpty();
                              });
                          },
                          [this](const bool&) { rebuild(); });
    container_.bind(this, storage::groupsProvider, again, false);
    rebuild();
}

// The timer may still be waiting to scroll a sheet opened from this card.
NodeCard::~NodeCard() { scrollTimer_.cancel(); }

// Works out four values (selectable, has nodes, narrow, group) and replaces the content only if
// one of them differs. It is called for every bound provider, so most of its cost must stay in
// front of the comparison.
void NodeCard::rebuild()
{
    std::vector<QString> names;
    for (const core::Group& g : container_.read(storage::currentGroupsStateProvider).value)
        names.push_back(g.name);
    const storage::AccountStatus account = container_.read(storage::accountStatusProvider);
    const auto& profiles = container_.read(storage::profilesProvider);
    const bool subscription = std::any_of(profiles.begin(), profiles.end(), [](const core::Profile& p) {
        return p.id == window::AppController::subscriptionProfileId && !p.url.isEmpty();
    });
    // Any one of the three is enough. An account in order with no groups yet is selectable without
    // nodes, the case in which the card's text invites an update.
    const bool canSelect = account.ok || !names.empty() || subscription;
    const QWidget* screen = window();
    const bool narrow = isNarrowWidth(screen ? screen->width() : width());
    const std::optional<QString> group = nodeCardGroupName(names);
    bool hasNodes = false;
    if (group) {
        const std::vector<core::Group> groups = container_.read(storage::groupsProvider);
        // Current groups supply the name, but the nodes are counted in the full group list; a name
        // missing there counts as having no nodes.
        if (const core::Group* g = core::findGroupByName(groups, *group))
            hasNodes = !g->all.empty();
    }
    // Changes of text, selection or badge don't need a new content, which follows those itself.
    // The content_ test lets the first call through even when all four values equal their
    // defaults.
    if (content_ && canSelect == canSelect_ && hasNodes == hasNodes_ && narrow == isNarrow_ && group == groupName_)
        return;
    canSelect_ = canSelect;
    hasNodes_ = hasNodes;
    isNarrow_ = narrow;
    groupName_ = group;
    // The old content goes first, so the card's layout never holds two.
    delete content_;
    content_ = new NodeCardContent(container_, group, hasNodes, canSelect, narrow, card_);
    card_->contentLayout()->addWidget(content_);
}

ProxiesView* NodeCard::tabsView() const { return tabsKey_.data(); }

void NodeCard::tap()
{
    if (canSelect_) {
        showNodeSelection();
        return;
    }
    const storage::AccountStatus account = container_.read(storage::accountStatusProvider);
    const l10n::LocalizedMessages texts;
    widgets::SnackBarOptions options;
    options.backgroundColor = QColor(0xF4, 0x43, 0x36);
    options.actionLabel = texts.buyPlan();
    // The action captures the container and not the card, so it works even if the card is gone
    // while the snack bar is still up. The container must outlive it.
    rx::Container* c = &container_;
    options.onAction = [c] { window::switchToPage(*c, core::PageLabel::plans); };
    widgets::showSnackBar(this, account.message.value_or(texts.planError()), std::chrono::seconds(3), options);
}

void NodeCard::showNodeSelection()
{
    // Only asks for an update and doesn't wait: the sheet opens at once, even with no groups.
    if (container_.read(storage::groupsProvider).empty())
        window::appController().debouncedUpdateGroups();
    // Allows one scroll for this opening; scrollToSelectedNode() sets it again.
    scrolledToSelected_ = false;
    isNarrow_ = isNarrowWidth(window() ? window()->width() : width());
    // New notifiers for each opening, so a task started from an earlier sheet reports to its own
    // set and can't mark this sheet busy.
    auto notifiers = std::make_shared<NodeSheetNotifiers>();
    sheet_ = notifiers;
    QPointer<NodeCard> self(this);
    auto builder = [self, notifiers]() -> QWidget* {
        widgets::DraggableSheetOptions o;
        o.initial = 0.85;
        o.min = 0.5;
        o.max = 0.95;
        o.snapSizes = {0.5, 0.85, 0.95};
        return new widgets::DraggableSheet(
            [self, notifiers](widgets::DraggableSheet* sheet) -> QWidget* {
                // The builder can run after the card is destroyed; an empty widget then stands in,
                // since a widget must be returned.
                if (!self)
                    return new QWidget(sheet);
                return self->nodeSelectionSheet(sheet, notifiers);
            },
            o);
    };
    widgets::SheetOptions options;
    options.scrollControlled = true;
    options.backgroundColor = QColor(Qt::transparent);
    base::detach(widgets::showModalSheet<int>(this, builder, options), "node selection");
}

QWidget* NodeCard::nodeSelectionSheet(widgets::DraggableSheet* sheet, std::shared_ptr<NodeSheetNotifiers> notifiers)
{
    const l10n::LocalizedMessages texts;
    const bool narrow = isNarrow_;
    auto* panel = new SheetPanel(sheet);
    panel->setObjectName(QStringLiteral("nodeSelectionSheet"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new DragHandle(panel));

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 12, 10);
    header->setSpacing(12);
    header->addWidget(new RoundIcon(nodeIcon, narrow ? 36 : 40, narrow ? 20 : 22, true, panel), 0, Qt::AlignTop);
    header->addWidget(new PlainText(texts.nodeSelection(), sizedFont(panel, narrow ? 18 : 20, QFont::DemiBold, 0), 1.0, panel),
                      1, Qt::AlignTop);
    auto* renew = new SheetAction(renewIcon, texts.renewSubscription(), narrow, panel);
    renew->setObjectName(QStringLiteral("renewSubscription"));
    auto* latency = new SheetAction(latencyIcon, texts.latencyTest(), narrow, panel);
    latency->setObjectName(QStringLiteral("latencyTest"));
    auto* close = new SheetAction(closeIcon, l10n::LocalizedMessages().close(), narrow, panel);
    close->setObjectName(QStringLiteral("close"));
    header->addWidget(renew);
    header->addWidget(latency);
    header->addWidget(close);
    column->addLayout(header);
    auto* divider = new QWidget(panel);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    column->addWidget(divider);

    QPointer<NodeCard> self(this);
    rx::Container* c = &container_;
    // The busy look follows the notifier and not the click, so the coroutine that sets isUpdating
    // decides when the button comes back.
    notifiers->isUpdating.listen(renew, [renew](const bool& busy) { renew->setBusy(busy); });
    notifiers->isTesting.listen(latency, [latency](const bool& busy) { latency->setBusy(busy); });
    connect(renew->button, &QAbstractButton::clicked, renew, [self, c, notifiers] {
        if (notifiers->isUpdating.value())
            return;
        // Resolved at the click, so a factory set after the sheet was built still counts. The
        // first call returns the stored function, the second runs it.
        account::SyncServices services =
            syncServicesSlot() ? syncServicesSlot()() : account::SubscriptionSync::defaultServices();
        base::detach(renewNodeSubscription(*c, self.data(), notifiers, std::move(services)), "renew node subscription");
    });
    connect(latency->button, &QAbstractButton::clicked, latency, [self, c, notifiers] {
        if (notifiers->isTesting.value())
            return;
        base::detach(startNodeCardLatencyTest(*c, self.data(), notifiers), "node latency test");
    });
    connect(close->button, &QAbstractButton::clicked, panel, [panel] {
        if (widgets::Navigator* nav = widgets::Navigator::of(panel))
            nav->pop();
    });

    auto* tabs = new ProxiesView(container_, panel);
    // scrollToSelectedNode() and tabsView() reach the open sheet's tabs through this.
    tabsKey_ = tabs;
    QPointer<QWidget> guard(panel);
    auto* watcher = new SelectionWatcher(
        container_,
        [guard] {
            // The pick is reported on the next turn and the sheet closes 200 ms later. It may have
            // been closed by hand meanwhile, so the panel is checked before the pop.
            base::scheduler().singleShot(std::chrono::milliseconds(200), [guard] {
                if (!guard)
                    return;
                if (widgets::Navigator* nav = widgets::Navigator::of(guard))
                    nav->pop();
            });
        },
        tabs, panel);
    column->addWidget(watcher, 1);
    column->addWidget(StatusLine::inFrame(notifiers, panel));

    // After the first frame the grid has its size and can be scrolled.
    scrollTimer_.cancel();
    // Kept in a member so that a newer sheet or the destructor can cancel it.
    scrollTimer_ = base::scheduler().singleShot(std::chrono::milliseconds(0), [self] {
        if (self)
            self->scrollToSelectedNode();
    });
    (void)sheet;
    return panel;
}

// Runs once for each opening: the flag is set before the other checks, so a missing view or grid
// uses up the attempt as well.
void NodeCard::scrollToSelectedNode()
{
    if (scrolledToSelected_)
        return;
    scrolledToSelected_ = true;
    ProxiesView* view = tabsKey_.data();
    if (!view)
        return;
    const std::optional<QString> name = readCurrentGroupName(container_);
    ProxyGroupGrid* grid = name ? view->gridFor(*name) : nullptr;
    if (!grid)
        return;
    QScrollBar* bar = grid->verticalScrollBar();
    // Everything fits, so there is nowhere to scroll.
    if (bar->maximum() == 0)
        return;
    const int columns = container_.read(storage::getProxiesColumnsProvider);
    const core::ProxyCardType type = container_.read(storage::proxiesStyleSettingProvider).cardType;
    const std::optional<QString> selected = container_.read(storage::getSelectedProxyNameProvider(*name));
    // No selection, or a negative row for a node that isn't in this grid, falls back to the first
    // card. The offset is then capped: 212 with a maximum of 150 scrolls to 150.
    const int index = selected ? std::max(0, grid->proxyModel()->rowOf(*selected)) : 0;
    bar->setValue(std::min(selectedNodeOffset(index, columns, getProxyCardHeight(type)), bar->maximum()));
}

// Marks the sheet busy, runs the update and turns its notices into statuses. The card pointer and
// the notifiers are held by value and survive the wait; the container is a reference and must
// outlive the coroutine.
QCoro::Task<> renewNodeSubscription(rx::Container& container, QPointer<QObject> card,
                                    std::shared_ptr<NodeSheetNotifiers> sheet, account::SyncServices services)
{
    const l10n::LocalizedMessages texts;
    if (!card)
        co_return;
    sheet->isUpdating.set(true);
    sheet->status.set(NodeSheetStatus{texts.updateNodeSubscription(), NodeSheetStatus::inProgress});
    bool failed = false;
    try {
        // Called during the update, when the card may already be gone. The kind is passed on
        // unchanged, so notices and NodeSheetStatus must use the same values.
        auto post = [card, sheet](const window::SubscriptionNotice& n) {
            if (card)
                sheet->status.set(NodeSheetStatus{n.text, n.kind});
        };
        auto task = account::runNodeSubscriptionUpdate(container, std::move(services), card, post);
        co_await task;
    } catch (...) {
        // Any exception ends here and becomes the general error status, replacing the last notice.
        // On success no status is set, so the last notice stays visible.
        failed = true;
    }
    if (failed && card)
        sheet->status.set(NodeSheetStatus{texts.updateNodeSubscriptionError(), NodeSheetStatus::error});
    // Comes after the error status, so the button is released only when the outcome is already on
    // show.
    if (card)
        sheet->isUpdating.set(false);
}

}  // namespace corvanta::views
