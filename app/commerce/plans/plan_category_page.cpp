/*
 * Fills one scrollable page with the cards of its plans, or with an empty state, and keeps them in
 * step with the shared plans state. A change of list or layout only marks the page unbuilt;
 * build() runs at once if the page is visible, otherwise from the next showEvent. build() replaces
 * the whole content widget and adds the first cards itself, then scheduleRest() chains zero-delay
 * timer turns until cards_ matches plans_ and completed() goes out. The built_ flag and the batch_
 * timer are shared by all these steps, so whatever invalidates the page also cancels the pending
 * batch.
 */
#include "commerce/plans/plan_category_page.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/coro.h"
#include "commerce/plans/plan_card.h"
#include "commerce/plans/plan_paint.h"
#include "l10n/localized_messages.h"
#include "widgets/icons.h"
#include "widgets/refresh_indicator.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

using plan_paint::StaticLine;
using plan_paint::styled;
using widgets::Theme;
using widgets::withAlpha;

namespace {

constexpr core::IconCode noPlansIcon = 0xF013C;

// A category without plans: the icon in its box, the text and the hint.
class PlanEmptyState : public QWidget {
public:
    explicit PlanEmptyState(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("planCategoryEmpty"));
        setMinimumHeight(200);
    }
    QSize sizeHint() const override { return {320, 200}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Theme& t = Theme::of(this);
        const l10n::LocalizedMessages m;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont title = styled(t.text.titleMedium, QFont::DemiBold), hint = t.text.bodyMedium.font();
        const double th = QFontMetricsF(title).height(), hh = QFontMetricsF(hint).height();
        // The block is 88 for the box, a gap of 20, the title, a gap of 8 and the hint. With a
        // title 20 high and a hint 16 high it comes to 152, so in a height of 200 it starts at 24.
        const double total = 88 + 20 + th + 8 + hh;
        double y = (height() - total) / 2;
        const QRectF box(width() / 2.0 - 44, y, 88, 88);
        QPainterPath path;
        path.addRoundedRect(box, 20, 20);
        p.fillPath(path, withAlpha(t.colors.surfaceContainer, 0.3));
        widgets::paintIcon(p, noPlansIcon, box.adjusted(20, 20, -20, -20), withAlpha(t.colors.onSurfaceVariant, 0.6));
        y += 88 + 20;
        title_.draw(p, QRectF(8, y, width() - 16, th), title, t.colors.onSurfaceVariant, m.noPlanUse(), Qt::AlignCenter);
        y += th + 8;
        hint_.draw(p, QRectF(8, y, width() - 16, hh), hint, withAlpha(t.colors.onSurfaceVariant, 0.7), m.switchCategory(),
                   Qt::AlignCenter);
    }

private:
    StaticLine title_, hint_;
};

}  // namespace

PlanCategoryPage::PlanCategoryPage(PlansViewState& state, int index, QWidget* parent)
    : QWidget(parent), state_(state), index_(index)
{
    setObjectName(QStringLiteral("planCategoryPage%1").arg(index));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(8, 0, 8, 0);
    l->setSpacing(0);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setAttribute(Qt::WA_TranslucentBackground);
    scroll_->viewport()->setAutoFillBackground(false);
    // The refresh callback holds a guarded pointer, not the page's reference, so a pull after the
    // state is gone ends without touching it.
    QPointer<PlansViewState> s(&state_);
    refresh_ = new widgets::RefreshIndicator(
        scroll_,
        [s]() -> QCoro::Task<> {
            if (!s)
                co_return;
            auto task = s->loadPlans();
            co_await task;
        },
        this);
    l->addWidget(refresh_);
    connect(&state_, &PlansViewState::loadingPlanChanged, this, &PlanCategoryPage::loadingPlanChanged);
}

PlanCategoryPage::~PlanCategoryPage()
{
    batch_.cancel();
}

// Until the rebuild, cards_ still holds the cards of the old list; isBuilt() and isComplete() are
// false in that time, even if both lists have the same length.
void PlanCategoryPage::setPlans(std::vector<account::PlanRef> plans)
{
    plans_ = std::move(plans);
    built_ = false;
    batch_.cancel();
    if (isVisible())
        build();
}

void PlanCategoryPage::setNarrow(bool narrow)
{
    // The early return relies on the constructor's margins of 8 matching the initial narrow_ =
    // true.
    if (narrow == narrow_)
        return;
    narrow_ = narrow;
    layout()->setContentsMargins(narrow ? 8 : 16, 0, narrow ? 8 : 16, 0);
    built_ = false;
    batch_.cancel();
    if (isVisible())
        build();
}

// Does nothing on a page already built, so showing it again keeps its cards.
void PlanCategoryPage::ensureBuilt()
{
    if (!built_)
        build();
}

void PlanCategoryPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ensureBuilt();
}

void PlanCategoryPage::build()
{
    batch_.cancel();
    built_ = true;
    // cards_, empty_ and grid_ point into the content widget deleted just below, so they are
    // dropped first. On the first build takeWidget() returns null and the delete does nothing.
    cards_.clear();
    empty_ = nullptr;
    grid_ = nullptr;
    delete scroll_->takeWidget();
    contentHost_ = new QWidget;
    contentHost_->setAutoFillBackground(false);
    column_ = new QVBoxLayout(contentHost_);
    column_->setContentsMargins(8, 0, 8, 8 + (narrow_ ? 6 : 0));
    column_->setSpacing(narrow_ ? 6 : 0);
    if (plans_.empty()) {
        empty_ = new PlanEmptyState(contentHost_);
        column_->addWidget(empty_, 1);
        scroll_->setWidget(contentHost_);
        contentHost_->setAutoFillBackground(false);  // setWidget turned it on
        // With no plans there is nothing to batch: the page is complete at once, and completed()
        // is emitted from inside build(), before the setPlans() or show that led here has
        // returned.
        emit completed();
        return;
    }
    // In the narrow layout grid_ stays null, which is how placeCard() later tells the two layouts
    // apart.
    if (!narrow_) {
        auto* gridHost = new QWidget(contentHost_);
        grid_ = new QGridLayout(gridHost);
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setSpacing(8);
        grid_->setColumnStretch(0, 1);
        grid_->setColumnStretch(1, 1);
        column_->addWidget(gridHost);
    }
    // This stretch must stay the last item of the column: it takes the spare height below the
    // cards, and placeCard() inserts before it.
    column_->addStretch(1);
    scroll_->setWidget(contentHost_);
    contentHost_->setAutoFillBackground(false);  // setWidget turned it on

    // What fills the view now comes at once; the rest on the next turns.
    const int viewWidth = scroll_->viewport()->width() > 0 ? scroll_->viewport()->width() : width();
    const int viewHeight = scroll_->viewport()->height() > 0 ? scroll_->viewport()->height() : height();
    // Takes off the column's side margins of 8 each and, in the wide layout, the grid gap of 8. A
    // view 416 wide gives one card of 400 or two of 196.
    const int cardWidth = narrow_ ? viewWidth - 16 : (viewWidth - 16 - 8) / 2;
    int filled = 0;
    // At least one card is built even if the view has no height yet, and at most batchSize, so a
    // tall view may still have room that the next turn fills.
    while (cards_.size() < plans_.size() && (filled < viewHeight || cards_.empty()) && cards_.size() < std::size_t(batchSize)) {
        addCards(1);
        PlanCard* card = cards_.back();
        const int h = card->hasHeightForWidth() && cardWidth > 0 ? card->heightForWidth(cardWidth)
                                                                  : card->sizeHint().height();
        // Two cards share a row in the wide layout.
        if (narrow_ || cards_.size() % 2 == 1)
            filled += h + (narrow_ ? 6 : 8);
    }
    if (cards_.size() < plans_.size())
        scheduleRest();
    else
        emit completed();
}

void PlanCategoryPage::addCards(std::size_t count)
{
    for (std::size_t i = 0; i < count && cards_.size() < plans_.size(); ++i) {
        // The number of cards already built is also the index of the next plan, so each batch goes
        // on where the last one stopped and cards_ keeps the order of plans_.
        const account::PlanRef& plan = plans_[cards_.size()];
        PlanCard* card = buildPlanCard(state_, plan, state_.isLoadingPlan(plan->id), narrow_, contentHost_);
        placeCard(card, cards_.size());
        cards_.push_back(card);
    }
}

void PlanCategoryPage::placeCard(PlanCard* card, std::size_t at)
{
    if (grid_) {
        // Places run left to right, then down: card 3 lands in row 1, column 1.
        grid_->addWidget(card, int(at / 2), int(at % 2), Qt::AlignTop);
    } else {
        column_->insertWidget(column_->count() - 1, card);  // before the stretch
    }
}

void PlanCategoryPage::scheduleRest()
{
    QPointer<PlanCategoryPage> self(this);
    // Each turn adds up to batchSize cards and books the next turn itself. Five plans in a tall
    // narrow view come as two, two and one, with completed() after the last.
    batch_ = base::scheduler().singleShot(std::chrono::milliseconds(0), [self] {
        if (!self || !self->built_)
            return;
        self->addCards(batchSize);
        if (self->cards_.size() < self->plans_.size())
            self->scheduleRest();
        else
            emit self->completed();
    });
}

void PlanCategoryPage::loadingPlanChanged(std::int64_t planId)
{
    // Cards not built yet need no update here, since addCards() asks the state for the busy flag
    // when it creates them.
    for (PlanCard* card : cards_) {
        if (card->planId() == planId)
            card->setBuying(state_.isLoadingPlan(planId));
    }
}

}  // namespace corvanta::commerce
