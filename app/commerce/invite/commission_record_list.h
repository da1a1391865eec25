#pragma once
// The commission records as one painted list: a model over the records and
// a delegate that draws each as a card (the time, the order amount and the
// commission), never a widget per row.
//
//   auto* list = new CommissionRecordList(tab);
//   list->setRecords(response.data);

#include <vector>

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include "account/records/support_records.h"

namespace corvanta::commerce {

class CommissionRecordModel : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommissionRecordModel)

public:
    enum Role { timeRole = Qt::UserRole + 1, orderAmountRole, commissionRole, idRole };
    explicit CommissionRecordModel(QObject* parent = nullptr);

    void setRecords(std::vector<account::CommissionRecord> records);
    const std::vector<account::CommissionRecord>& records() const { return records_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<account::CommissionRecord> records_;
};

class CommissionRecordDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommissionRecordDelegate)

public:
    static constexpr int cardHeight = 88;
    static constexpr int gap = 8;
    explicit CommissionRecordDelegate(QWidget* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QWidget* view_;
};

class CommissionRecordList : public QListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommissionRecordList)

public:
    explicit CommissionRecordList(QWidget* parent = nullptr);
    CommissionRecordModel* recordModel() const { return model_; }
    void setRecords(std::vector<account::CommissionRecord> records);

private:
    CommissionRecordModel* model_;
};

}  // namespace corvanta::commerce
