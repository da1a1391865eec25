#pragma once
// The traffic log as one painted list: a model holding the records and each
// record's texts (formatted once, when a row is first asked for: a log of
// thousands would otherwise hold the first frame) and a delegate drawing each row
// as its card, the date strip with the magnification chip over the upload,
// download and total cells. Logs get long: never a widget per row, and all
// rows share one height.
//
//   auto* list = new TrafficLogList(page);
//   list->setRecords(state->trafficLogs());

#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include "account/records/support_records.h"

namespace corvanta::commerce {

// One card's texts.
struct TrafficLogRow {
    QString date;           // formatTrafficDate of recordAt
    QString magnification;  // "Magnification:1.0x"
    QString upload, download, total;
    bool operator==(const TrafficLogRow&) const = default;
};

TrafficLogRow trafficLogRow(const account::TrafficLog& log);

class TrafficLogModel : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrafficLogModel)

public:
    enum Role { dateRole = Qt::UserRole + 1, magnificationRole, uploadRole, downloadRole, totalRole };
    explicit TrafficLogModel(QObject* parent = nullptr);

    void setRecords(const std::vector<account::TrafficLog>& records);
    // The texts of row (0 <= row < rowCount()).
    const TrafficLogRow& row(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<account::TrafficLog> records_;
    mutable std::vector<std::optional<TrafficLogRow>> rows_;
};

// TrafficLogCard: paints a row's card and its three TrafficStatCells.
class TrafficLogDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrafficLogDelegate)

public:
    static constexpr int headerHeight = 44;
    static constexpr int bodyHeight = 100;
    static constexpr int cardHeight = headerHeight + bodyHeight;
    static constexpr int gap = 12;     // below every card
    static constexpr int side = 16;    // the list's side padding
    explicit TrafficLogDelegate(QWidget* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QWidget* view_;
};

class TrafficLogList : public QListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrafficLogList)

public:
    explicit TrafficLogList(QWidget* parent = nullptr);
    TrafficLogModel* logModel() const { return model_; }
    void setRecords(const std::vector<account::TrafficLog>& records) { model_->setRecords(records); }

private:
    TrafficLogModel* model_;
};

}  // namespace corvanta::commerce
