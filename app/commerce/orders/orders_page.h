#pragma once
// The orders page: one list view over the account's orders, each a painted
// card (header strip with the status, period and amount, the trade number to
// copy, the times, and pay and cancel on a waiting order), so a thousand
// orders scroll without a widget per card.
//
//   base::detach(openOrdersPage(this));   // the account centre's frame titled "Orders"

#include <array>
#include <map>
#include <set>
#include <optional>

#include <QAbstractListModel>
#include <QPixmap>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "commerce/orders/orders_state.h"

class QVBoxLayout;

namespace corvanta::widgets {
class AnimationController;
class RefreshIndicator;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

class OrdersModel : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrdersModel)

public:
    enum Role {
        OrderStatusRole = Qt::UserRole + 1,
        TradeNoRole,
        CancellingRole,
        CopyLabelRole,    // the painted controls' tooltips and accessible names
        CancelLabelRole,  // empty where the order has no actions
        PayLabelRole,
    };
    explicit OrdersModel(QObject* parent = nullptr);

    // Replaces the rows; nothing else of the view is rebuilt.
    void setOrders(std::vector<account::Order> orders);
    // Which orders are being cancelled (owned by the state).
    void setCancelling(const std::set<QString>* cancelling) { cancelling_ = cancelling; }
    const account::Order& order(int row) const { return orders_[std::size_t(row)]; }
    bool isCancelling(int row) const;
    // Tells the view that row's cancelling look changed.
    void cancellingChanged(const QString& tradeNo);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<account::Order> orders_;
    const std::set<QString>* cancelling_ = nullptr;
};

// The tappable parts of a card.
enum class OrderCardPart { none, tradeNo, cancel, pay };

// Where everything of one card goes, in the row's coordinates.
struct OrderCardGeometry {
    QRectF card, header, statusIcon, planName, chip;
    QRectF periodIcon, periodText, amount;
    QRectF tradeNo, tradeNoIcon, tradeNoText, copyIcon;
    QRectF createdIcon, createdText, paidIcon, paidText;
    QRectF cancel, pay;  // empty without actions
    int height = 0;      // the row's, with the list padding and the margin below
};

class OrderCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrderCardDelegate)

public:
    explicit OrderCardDelegate(const OrdersModel* model, QObject* parent = nullptr);

    // The list's bottom padding (the safe-area rule over its inset).
    void setBottomPadding(int padding) { bottomPadding_ = padding; }
    // The spinner of the cancelling buttons, 0 to 1 of a turn; none: a still frame.
    void setSpinnerPhase(std::optional<double> phase) { phase_ = phase; }

    OrderCardGeometry geometry(const QStyleOptionViewItem& option, int row) const;
    OrderCardPart partAt(const QStyleOptionViewItem& option, int row, QPointF at) const;
    void clearHover();

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    void copyRequested(int row);
    void cancelRequested(int row);
    void payRequested(int row);

private:
    void setHover(int row, OrderCardPart part, QAbstractItemView* view);
    int cardHeight(const QStyleOptionViewItem& option, bool paid, bool actions) const;
    const QPixmap& cardBackground(QPainter* p, const OrderCardGeometry& g, const QColor& header,
                                  const widgets::Theme& t) const;
    // The parts of a card that show the hover and the press: the trade
    // number with its ink, and the cancel and pay buttons.
    void paintTradeNumber(QPainter& p, const widgets::Theme& t, const account::Order& o, const OrderCardGeometry& g,
                          int row) const;
    void paintActions(QPainter& p, const widgets::Theme& t, const OrderCardGeometry& g, int row) const;

    const OrdersModel* model_;
    int bottomPadding_ = 32;
    std::optional<double> phase_;
    int hoverRow_ = -1, pressRow_ = -1;
    OrderCardPart hoverPart_ = OrderCardPart::none, pressPart_ = OrderCardPart::none;
    // Card heights by width and text scale, then by paid row and actions.
    mutable std::map<std::pair<int, int>, std::array<int, 4>> heights_;
    // The card pictures (shadow, surface, header) of the current width.
    mutable std::map<QString, QPixmap> backgrounds_;
    mutable double backgroundWidth_ = -1;
};

// Arrow keys move between orders; Enter presses the focused order's pay.
class OrdersListView : public QListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrdersListView)

public:
    explicit OrdersListView(QWidget* parent = nullptr);

signals:
    void enterPressed(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

class OrdersPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrdersPage)

public:
    // Starts loadOrders.
    explicit OrdersPage(OrdersServices services = OrdersServices::standard(), QWidget* parent = nullptr);

    OrdersPageState* state() const { return state_; }
    QCoro::Task<> refreshOrders();
    QWidget* body() const { return body_; }
    OrdersListView* list() const { return list_; }
    OrdersModel* model() const { return model_; }
    OrderCardDelegate* delegate() const { return delegate_; }
    widgets::RefreshIndicator* refreshIndicator() const { return refresh_; }

    // What a press on a card's control does (the delegate's signals).
    void copyTradeNumber(int row);
    void cancelOrder(int row);
    void payOrder(int row);

private:
    enum class BodyKind { none, loading, error, empty, list };
    void rebuild();
    QWidget* buildOrdersBody(BodyKind kind);
    QWidget* buildOrdersList();
    void updateSpinner();

    OrdersPageState* state_;
    QVBoxLayout* column_;
    BodyKind kind_ = BodyKind::none;
    QWidget* body_ = nullptr;
    OrdersListView* list_ = nullptr;
    OrdersModel* model_ = nullptr;
    OrderCardDelegate* delegate_ = nullptr;
    widgets::RefreshIndicator* refresh_ = nullptr;
    widgets::AnimationController* spinner_;
};

// The orders page in the account centre's frame, titled "Orders"; the
// frame's refresh runs the page's refreshOrders.
QCoro::Task<> openOrdersPage(QWidget* context, OrdersServices services = OrdersServices::standard());

}  // namespace corvanta::commerce
