#pragma once
// The proxy cards of one group: the card height rule, the tap rules, a
// model over the group's shown proxies that reads the delays, selections and
// descriptions from the state in one pass per event-loop turn (one
// dataChanged for the rows that changed), the delegate that paints a card
// (name, description, delay label, selection dot) and the grid view.
//
//   auto* grid = new ProxyGroupGrid(container, group, columns, core::ProxyCardType::expand);
//   grid->model()->rowOf(QStringLiteral("HK 01"));

#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>

#include "base/rx.h"
#include "base/scheduler.h"
#include "core/enums.h"
#include "core/reported_records.h"

namespace corvanta::views {

namespace rx = base::rx;

// 2M + S + 15, plus L + 3 for expand, less M for min.
double proxyCardHeight(core::ProxyCardType type, double bodyMedium, double bodySmall, double labelSmall);
// The same with the current text measurer's heights.
double getProxyCardHeight(core::ProxyCardType type);

// What a tap on a proxy stores as the group's selection: the name for a
// Selector; for URLTest and Fallback the name, or "" when it is already the
// stored one; none for other groups (nothing to choose).
std::optional<QString> proxyTapSelection(core::GroupType groupType, const std::optional<QString>& stored,
                                         const QString& proxyName);
// The tap: stores and asks the core (debounced), or shows notSelectedTip.
void tapProxyCard(rx::Container& container, QWidget* context, const core::Group& group, const QString& proxyName);

// The proxies a group's page shows: GLOBAL without DIRECT and REJECT in mode global.
std::vector<core::Proxy> shownProxies(const core::Group& group, core::Mode mode);

class ProxyGroupModel : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProxyGroupModel)

public:
    struct Row {
        core::Proxy proxy;
        QString desc;
        std::optional<int> delay;
        bool selected = false;  // the group's stored selection
        bool operator==(const Row&) const = default;
    };
    enum Roles { delayRole = Qt::UserRole + 1, selectedRole, descRole };

    ProxyGroupModel(rx::Container& container, core::Group group, QObject* parent = nullptr);

    const core::Group& group() const { return group_; }
    const Row& rowAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    // -1 when the name is not shown.
    int rowOf(const QString& proxyName) const;
    // Rows whose delay is 0 (under test).
    std::vector<int> testingRows() const;
    // dataChanged signals sent so far (tests, benchmarks).
    int changeSignals() const { return changeSignals_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    void testingChanged(bool anyTesting);

private:
    void rebuild();
    void markDirty();
    void flush();
    std::vector<Row> computeRows() const;

    rx::Container& container_;
    core::Group group_;
    std::vector<Row> rows_;
    bool dirty_ = false;
    bool anyTesting_ = false;
    int changeSignals_ = 0;
    base::TimerHandle flushTimer_;
};

struct ProxyCardStyle {
    int spacing = 8;
    int paddingLeft = 16, paddingTop = 16, paddingRight = 16, paddingBottom = 96;
    int innerPadding = 12;
    double radius = 12;
    int delayButtonSize = 24;
};

class ProxyCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProxyCardDelegate)

public:
    ProxyCardDelegate(core::ProxyCardType type, QObject* parent = nullptr, ProxyCardStyle style = {});

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The delay label's click target inside a card's rectangle.
    QRect delayRect(const QRect& cardRect) const;
    core::ProxyCardType cardType() const { return type_; }
    void setCellSize(QSize size) { cell_ = size; }

private:
    core::ProxyCardType type_;
    ProxyCardStyle style_;
    QSize cell_;
};

// One group's page: a grid of uniform cards, columns wide, each row
// getProxyCardHeight high. Its scroll offset is kept per profile and group
// for the run of the application.
class ProxyGroupGrid : public QListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProxyGroupGrid)

public:
    ProxyGroupGrid(rx::Container& container, core::Group group, int columns, core::ProxyCardType cardType,
                   QWidget* parent = nullptr, ProxyCardStyle style = {});
    ~ProxyGroupGrid() override;

    ProxyGroupModel* proxyModel() const { return model_; }
    ProxyCardDelegate* cardDelegate() const { return delegate_; }
    int columns() const { return columns_; }
    core::ProxyCardType cardType() const { return cardType_; }
    const QString& storageKey() const { return storageKey_; }
    // The rectangle of a row's card in viewport coordinates.
    QRect cardRect(int row) const;
    // Card heights measured again (a new text scale).
    void relayout();
    int contentHeight() const;

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateSpinner(bool anyTesting);
    int cardHeight() const;

    rx::Container& container_;
    ProxyGroupModel* model_;
    ProxyCardDelegate* delegate_;
    int columns_;
    core::ProxyCardType cardType_;
    ProxyCardStyle style_;
    QString storageKey_;
    std::optional<QPoint> pressAt_;
    base::TimerHandle spinner_;
    bool restored_ = false;
};

// The scroll offsets of the grids, by "<profile id>_proxiesTabList_<group>",
// for the run of the application.
int& proxiesScrollOffset(const QString& key);

}  // namespace corvanta::views
