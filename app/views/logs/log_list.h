#pragma once
// The logs list: a model over a snapshot of records (masked for display on
// first paint), the delegate that paints a LogItem row (level mark, time,
// payload in at most two lines, so rows share one height) and the view that
// tells a tap on the level mark from a tap on the row.
//
//   auto* list = new LogListView;
//   list->logModel()->setLogs(state.visibleLogs());
//   connect(list, &LogListView::levelClicked, this, [](const QString& level) { ... });

#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include "core/reported_records.h"

namespace corvanta::views {

class LogListModel : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogListModel)

public:
    explicit LogListModel(QObject* parent = nullptr);

    // A list that continues the current one (rows dropped at the front, rows
    // added at the end) moves only those rows; any other list resets.
    void setLogs(std::vector<core::Log> logs);
    // The first `front` rows out and tail in after the rest: only those
    // rows move.
    void dropAndAppend(std::size_t front, std::vector<core::Log> tail);
    const std::vector<core::Log>& logs() const { return logs_; }
    const core::Log& logAt(int row) const { return logs_[static_cast<std::size_t>(row)]; }
    // The payload as the screen shows it (domains and addresses starred),
    // masked once per row when it is first asked for.
    const QString& maskedPayloadAt(int row) const;
    // How many rows were masked, for tests and benchmarks.
    int maskedCount() const { return maskedCount_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<core::Log> logs_;
    mutable std::vector<std::optional<QString>> masked_;
    mutable int maskedCount_ = 0;
};

struct LogItemStyle {
    int horizontalPadding = 16;
    int verticalPadding = 10;
    int markHeight = 22;
    int markPadding = 8;
    int lineGap = 6;
    int payloadLines = 2;
};

class LogItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogItemDelegate)

public:
    explicit LogItemDelegate(QObject* parent = nullptr, LogItemStyle style = {});

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where the level mark of a row in rect stands.
    QRect levelMarkRect(const QRect& rowRect, const QString& levelName, const QWidget* widget) const;
    int rowHeight(const QWidget* widget) const;

private:
    LogItemStyle style_;
};

class LogListView : public QListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogListView)

public:
    explicit LogListView(QWidget* parent = nullptr);
    LogListModel* logModel() const { return model_; }
    LogItemDelegate* logDelegate() const { return delegate_; }
    void doItemsLayout() override;

signals:
    // The level mark of a row was tapped: the record's level name.
    void levelClicked(const QString& levelName);
    // The rest of a row was tapped.
    void rowClicked(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;

private:
    LogListModel* model_;
    LogItemDelegate* delegate_;
    std::optional<QPoint> pressAt_;
    // The rows of the last layout; -1 when more than rows added at the end
    // changed since.
    int laidOutRows_ = -1;
};

// How many records at the front of old that next drops when it continues
// old (old[dropped..] is a prefix of next); none when it does not.
std::optional<std::size_t> logsDroppedBefore(const std::vector<core::Log>& old, const std::vector<core::Log>& next);

// The level name as the record's enum writes it ("warning").
QString logLevelName(core::LogLevel level);

}  // namespace corvanta::views
