/*
 * Lists the stored landing proxies as a single choice and routes taps and buttons to
 * LandingProxyPageState. The page holds no list of its own: each change signal from the state
 * makes rebuild() throw the rows away and create them again from the current list. Adding, editing
 * and deleting first wait for a dialog, then check that the page still exists before passing the
 * answer to the state. While the state is busy the rows are disabled.
 */
#include "editors/landing/landing_proxy_page.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/coro.h"
#include "editors/landing/landing_proxy_dialog.h"
#include "editors/landing/one_line_text.h"
#include "l10n/localized_messages.h"
#include "storage/preferences.h"
#include "widgets/dialogs.h"
#include "widgets/icon_button.h"
#include "widgets/icons.h"
#include "widgets/page_scaffold.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"
#include "window/app_controller.h"
#include "window/controller_hosts.h"

namespace corvanta::editors {

namespace {

constexpr core::IconCode addIcon = 0xE047, editIcon = 0xE21A, deleteIcon = 0xE1B9, chosenIcon = 0xE503,
                         notChosenIcon = 0xE504;

// One choice: the radio mark, the texts and (for an item) its buttons; a
// tap elsewhere on the row chooses it.
class ChoiceRow : public QWidget {
public:
    ChoiceRow(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap))
    {
        // Makes Qt repaint the row when the pointer enters or leaves; paintEvent() relies on that
        // to draw and remove the hover tint.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(56);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!underMouse())
            return;
        QPainter p(this);
        p.fillRect(rect(), widgets::withAlpha(widgets::Theme::of(this).colors.onSurface, widgets::stateLayer::hover));
    }
    // Accepting the left press makes this row receive the matching release. Presses of other
    // buttons are ignored and go on to the parent.
    void mousePressEvent(QMouseEvent* event) override { event->setAccepted(event->button() == Qt::LeftButton); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the row does not choose it, so a press can be cancelled by dragging
        // away first.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }

private:
    std::function<void()> onTap_;
};

QString subtitleOf(const LandingProxy& item)
{
    return item.protocol + QStringLiteral("://") + (item.ip.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(item.ip) : item.ip)
        + QLatin1Char(':') + QString::number(item.port);
}

}  // namespace

LandingServices landingServices()
{
    // Declared before the store that is given it: statics are destroyed in reverse order, so the
    // reader outlives this function's own share of the store.
    static window::PreferencesLandingProxy reader([]() -> storage::Preferences& {
        return window::appController().preferences();
    });
    // One store for the whole process, so the card and the page work on the same one.
    static const auto store = std::make_shared<LandingProxyStore>(
        reader, []() -> storage::Preferences& { return window::appController().preferences(); });
    // Each caller gets its own struct, but the store in it is shared.
    return {store, [] { return window::appController().restartCore(); }};
}

LandingProxyPage::LandingProxyPage(LandingServices services, QWidget* parent)
    : QWidget(parent), state_(new LandingProxyPageState(std::move(services.store), std::move(services.restartCore), this))
{
    const l10n::LocalizedMessages msgs;
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = new QWidget;
    list_->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, widgets::spacing::s, 0, 88);
    listLayout_->setSpacing(0);
    scroll->setWidget(list_);
    // setWidget turns the fill on; the page's surface shows through.
    list_->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);

    auto* fab = new widgets::FloatingActionButton(addIcon);
    connect(fab, &widgets::FloatingActionButton::clicked, this, [this] { base::detach(addInteractive()); });
    widgets::PageScaffoldOptions o;
    o.title = msgs.proxyChains();
    o.body = scroll;
    o.floatingActionButton = fab;
    scaffold_ = new widgets::PageScaffold(std::move(o));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);

    // Connected before the load starts, so its change signal cannot be missed. The direct
    // rebuild() draws the state's initial list until the stored one arrives.
    connect(state_, &LandingProxyPageState::changed, this, &LandingProxyPage::rebuild);
    rebuild();
    base::detach(state_->load());
}

// Builds the "none" row when there is no item: it gets no subtitle and no edit or delete button,
// and tapping it selects no id.
QWidget* LandingProxyPage::makeRow(const std::optional<LandingProxy>& item, bool chosen)
{
    const l10n::LocalizedMessages msgs;
    // The handlers keep a copy of the id, not the item, because the reference points into the
    // state's list, which is replaced on every stored change.
    const std::optional<QString> id = item ? std::optional<QString>(item->id) : std::nullopt;
    QPointer<LandingProxyPage> self(this);
    auto* row = new ChoiceRow([self, id] {
        // A tap during a running change is dropped here, before the state is asked at all.
        if (self && !self->state_->busy())
            base::detach(self->state_->select(id));
    }, list_);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(widgets::spacing::l, widgets::spacing::s, widgets::spacing::s, widgets::spacing::s);
    h->setSpacing(widgets::spacing::l);
    auto* mark = new widgets::MaterialIcon(chosen ? chosenIcon : notChosenIcon, 24, row);
    mark->setColor(chosen ? widgets::Theme::of(this).colors.primary : widgets::Theme::of(this).colors.onSurfaceVariant);
    h->addWidget(mark);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = new OneLineText(item ? item->label : msgs.none(), &widgets::TextTheme::bodyLarge,
                                         &widgets::ColorScheme::onSurface, row);
    texts->addWidget(title);
    if (item) {
        auto* sub = new OneLineText(subtitleOf(*item), &widgets::TextTheme::bodyMedium,
                                           &widgets::ColorScheme::onSurfaceVariant, row);
        texts->addWidget(sub);
    }
    h->addLayout(texts, 1);
    if (item) {
        auto* edit = new widgets::IconButton(editIcon, widgets::IconButtonStyle::standard(), row);
        connect(edit, &widgets::IconButton::clicked, this, [this, id = item->id] { base::detach(editInteractive(id)); });
        auto* del = new widgets::IconButton(deleteIcon, widgets::IconButtonStyle::standard(), row);
        connect(del, &widgets::IconButton::clicked, this, [this, id = item->id] { base::detach(removeInteractive(id)); });
        h->addWidget(edit);
        h->addWidget(del);
    }
    return row;
}

void LandingProxyPage::rebuild()
{
    // Hidden at once: the deletion waits for the event loop.
    for (QWidget* row : rows_) {
        row->hide();
        // Deleting directly would be dangerous, because a tap can lead here while the row's own
        // mouse handler is still running.
        row->deleteLater();
    }
    rows_.clear();
    // Removes the layout's entries, including the stretch from the previous pass. Deleting a
    // layout item does not delete its widget; the rows are disposed of above.
    while (QLayoutItem* left = listLayout_->takeAt(0))
        delete left;
    const LandingProxies& proxies = state_->proxies();
    const LandingProxy* active = proxies.active();
    // "None" is marked when the list reports no active item, so one row is still shown as chosen.
    rows_.push_back(makeRow(std::nullopt, active == nullptr));
    for (const LandingProxy& item : proxies.items)
        rows_.push_back(makeRow(item, active && active->id == item.id));
    for (QWidget* row : rows_) {
        // The state signals a change both when it becomes busy and when it is done, and those
        // rebuilds are what disable the rows and enable them again.
        row->setEnabled(!state_->busy());
        listLayout_->addWidget(row);
    }
    listLayout_->addStretch(1);
}

QCoro::Task<> LandingProxyPage::addInteractive()
{
    QPointer<LandingProxyPage> self(this);
    auto asking = showLandingProxyDialog(this, std::nullopt);
    const std::optional<LandingProxy> item = co_await asking;
    // Covers a page closed during the dialog as well as a dialog left without an item. The page is
    // tested first because state_ belongs to it.
    if (!self || !item)
        co_return;
    auto saving = state_->save(*item);
    co_await saving;
}

QCoro::Task<> LandingProxyPage::editInteractive(QString id)
{
    // This pointer into the state's list is used only before the wait, since the list may be
    // replaced while the dialog is open. Saving looks the id up again, so an item deleted
    // meanwhile is not brought back.
    const LandingProxy* current = state_->proxies().find(id);
    if (!current)
        co_return;
    QPointer<LandingProxyPage> self(this);
    auto asking = showLandingProxyDialog(this, *current);
    const std::optional<LandingProxy> item = co_await asking;
    if (!self || !item)
        co_return;
    auto saving = state_->save(*item);
    co_await saving;
}

QCoro::Task<> LandingProxyPage::removeInteractive(QString id)
{
    const LandingProxy* current = state_->proxies().find(id);
    if (!current)
        co_return;
    const l10n::LocalizedMessages msgs;
    QPointer<LandingProxyPage> self(this);
    auto asking = widgets::showConfirmDialog(this, msgs.tip(), msgs.deleteTip(current->label));
    const std::optional<bool> confirmed = co_await asking;
    // The answer is optional: no answer is treated like a refusal, and only an explicit true
    // deletes.
    if (!self || confirmed != true)
        co_return;
    auto removing = state_->remove(id);
    co_await removing;
}

}  // namespace corvanta::editors
