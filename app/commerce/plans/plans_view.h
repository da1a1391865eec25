#pragma once
// The plans page, the navigation page of the plans entry: a title bar with
// the refresh action over the loading, error or empty state, or the
// category selector above a pager of three category pages (all, periodic,
// one-time) that a tap on the selector or a swipe moves. Each page lists its
// plans as cards (one column up to a window of 600, two above) and is built
// when first shown: the cards that fill the view at once, the rest in small
// batches on later turns of the event loop, so a long catalogue never holds
// the loop up. A card keeps its content (one document per card) for as long
// as the list and the layout stay.
//
//   window::registerNavigationPage(core::PageLabel::plans, [](QWidget* p) { return new PlansView(p); });

#include <map>
#include <optional>
#include <vector>

#include <QPointer>
#include <QStaticText>
#include <QWidget>

#include "account/records/commerce_records.h"
#include "base/scheduler.h"
#include "commerce/plans/plans_state.h"
#include "widgets/curves.h"

class QGridLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace corvanta::widgets {
class AnimationController;
class Button;
class PageScaffold;
class PageView;
class RefreshIndicator;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

class RefreshAction;

// The selector's and the pager's motion: ease-out cubic over 200 ms.
inline constexpr widgets::Cubic planTabCurve{0.215, 0.61, 0.355, 1.0};
inline constexpr std::chrono::milliseconds planTabDuration{200};
inline constexpr int planNarrowLayoutWidth = 600;
inline constexpr int planSelectorMaxWidth = 400;

// The three segments over a sliding highlight.
class PlanCategorySelector : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanCategorySelector)

public:
    explicit PlanCategorySelector(int selected = 0, QWidget* parent = nullptr);

    // Slides the highlight there (at once when not animated).
    void setSelected(int index, bool animated = true);
    int selected() const { return selected_; }
    void setNarrow(bool narrow);
    bool isNarrow() const { return narrow_; }
    // The segment at pos, or -1.
    int segmentAt(QPoint pos) const;
    // The highlight's left edge now.
    double highlightLeft() const;
    QSize sizeHint() const override { return {planSelectorMaxWidth, 40}; }
    QSize minimumSizeHint() const override { return {120, 40}; }

signals:
    // A tap on a segment (the same one too).
    void tapped(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int selected_;
    int previous_;
    std::optional<double> fromLeft_;  // where the running slide started
    bool narrow_ = true;
    widgets::AnimationController* slide_;
};

// A content given as a JSON list: one row per feature, a check or a cross
// before its text of at most three lines.
class PlanFeatureList : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanFeatureList)

public:
    PlanFeatureList(std::vector<PlanFeatureItem> items, bool narrow, QWidget* parent = nullptr);

    const std::vector<PlanFeatureItem>& items() const { return items_; }
    // The lines row shows at width (after the ellipsis).
    QStringList linesOf(int row, int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {40, 0}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Laid {
        int width = -1;
        std::vector<QStringList> rows;
        std::vector<std::vector<QStaticText>> statics;
        int height = 0;
    };
    const Laid& layoutFor(int width) const;
    QFont textFont() const;
    double lineHeight() const;

    std::vector<PlanFeatureItem> items_;
    bool narrow_;
    mutable Laid laid_;
};

// A feature list for a JSON list of objects, else the compact rich text.
QWidget* buildPlanContent(const QString& content, bool narrow, QWidget* parent = nullptr);

class PlanCard : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanCard)

public:
    PlanCard(account::PlanRef plan, bool buying, bool narrow, QWidget* parent = nullptr);

    const account::PlanRef& plan() const { return plan_; }
    std::int64_t planId() const { return plan_->id; }
    const std::optional<PlanCardPrice>& price() const { return price_; }
    // The feature list or the rich text; null without content.
    QWidget* content() const { return content_; }
    widgets::Button* buyButton() const { return buy_; }
    void setBuying(bool buying);
    bool isBuying() const { return buying_; }

signals:
    void buyPressed(std::int64_t planId);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    account::PlanRef plan_;
    std::optional<PlanCardPrice> price_;
    QWidget* header_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* content_ = nullptr;
    widgets::Button* buy_ = nullptr;
    bool buying_ = false;
};

// The card of plan; buying while its detail is fetched.
PlanCard* buildPlanCard(PlansViewState& state, const account::PlanRef& plan, bool buying, bool narrow,
                        QWidget* parent = nullptr);

// One page of the pager: the plans of its category, or its empty state,
// under pull to refresh.
class PlanCategoryPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanCategoryPage)

public:
    PlanCategoryPage(PlansViewState& state, int index, QWidget* parent = nullptr);
    ~PlanCategoryPage() override;

    int index() const { return index_; }
    // A new list: the page is built again when next shown.
    void setPlans(std::vector<account::PlanRef> plans);
    void setNarrow(bool narrow);
    bool isNarrow() const { return narrow_; }
    const std::vector<account::PlanRef>& plans() const { return plans_; }
    // Built since the last change of the list or the layout.
    bool isBuilt() const { return built_; }
    // Every card of the list is there.
    bool isComplete() const { return built_ && cards_.size() == plans_.size(); }
    const std::vector<PlanCard*>& cards() const { return cards_; }
    QWidget* emptyState() const { return empty_; }
    QScrollArea* scrollArea() const { return scroll_; }
    widgets::RefreshIndicator* refreshIndicator() const { return refresh_; }
    // Builds now if not built (the view's first page, tests).
    void ensureBuilt();
    // Cards one turn of the loop builds at most, top first: the first turn
    // stops early once the view is full.
    static constexpr int batchSize = 2;

signals:
    void completed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void addCards(std::size_t count);
    void scheduleRest();
    void placeCard(PlanCard* card, std::size_t at);
    void loadingPlanChanged(std::int64_t planId);

    PlansViewState& state_;
    int index_;
    bool narrow_ = true;
    bool built_ = false;
    std::vector<account::PlanRef> plans_;
    std::vector<PlanCard*> cards_;
    QScrollArea* scroll_;
    widgets::RefreshIndicator* refresh_;
    QWidget* contentHost_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QWidget* empty_ = nullptr;
    base::TimerHandle batch_;
};

class PlansView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlansView)

public:
    enum class Body { loading, error, empty, plans };

    explicit PlansView(QWidget* parent = nullptr);
    PlansView(PlansServices services, QWidget* parent = nullptr);
    ~PlansView() override;

    PlansViewState* state() const { return state_; }
    Body body() const { return body_; }
    bool isNarrow() const { return narrow_; }
    widgets::PageScaffold* scaffold() const { return scaffold_; }
    RefreshAction* refreshAction() const { return refresh_; }
    PlanCategorySelector* selector() const { return selector_; }
    widgets::PageView* pager() const { return pager_; }
    PlanCategoryPage* categoryPage(int index) const { return pages_[std::size_t(index)]; }
    QLabel* errorLabel() const { return errorText_; }
    widgets::Button* retryButton() const { return retry_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void applyLayout();
    void placeSelector();
    void selectTab(int index);
    void showTab(int index);
    void swipe(int direction);
    bool narrowNow() const;

    PlansViewState* state_;
    widgets::PageScaffold* scaffold_ = nullptr;
    RefreshAction* refresh_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* error_ = nullptr;
    QLabel* errorText_ = nullptr;
    widgets::Button* retry_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* selectorRow_ = nullptr;
    PlanCategorySelector* selector_ = nullptr;
    widgets::PageView* pager_ = nullptr;
    std::vector<PlanCategoryPage*> pages_;
    Body body_ = Body::loading;
    bool narrow_ = true;
    std::vector<account::PlanRef> shownPlans_;
    // The swipe in progress: a drag from here, or the wheel's sum.
    std::optional<QPoint> dragFrom_;
    double wheelSum_ = 0;
    bool wheelSwiped_ = false;
};

}  // namespace corvanta::commerce
