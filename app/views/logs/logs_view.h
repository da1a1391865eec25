#pragma once
// The logs page: the records in memory, narrowed by level keywords and a
// search text, following the newest one while that is on, with the export
// of every record to a file the user picks.
//
//   auto* page = new LogsView(container);   // the navigation entry `logs`

#include <optional>

#include <QWidget>

class QStackedLayout;
#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "core/logs_state.h"
#include "core/reported_records.h"

namespace corvanta::widgets {
class EmptyStateView;
class FadeScaleSwitcher;
class FloatingActionButton;
class IconButton;
class PageScaffold;
class ScrollToEndBox;
}  // namespace corvanta::widgets

namespace corvanta::views {

class LogListView;
class LogsPageState;

// The whole record (its payload starred as the screen shows it) in a
// monospace font, closed with "Confirm".
class LogDetailDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogDetailDialog)

public:
    explicit LogDetailDialog(const core::Log& log, QWidget* parent = nullptr);
    QString text() const { return text_; }

private:
    QString text_;
};

// The display text of a record in the detail dialog.
QString logDetailText(const core::Log& log);

// Exports every record through safeRun (errors as a transient message); a
// saved file is answered with the "Export Success" dialog.
QCoro::Task<> handleLogExport(QWidget* context, base::rx::Container& container);

class LogsView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogsView)

public:
    explicit LogsView(base::rx::Container& container, QWidget* parent = nullptr);

    LogsPageState& state() const { return *state_; }
    widgets::PageScaffold* scaffold() const { return scaffold_; }
    LogListView* list() const { return list_; }
    widgets::EmptyStateView* emptyView() const { return empty_; }
    widgets::ScrollToEndBox* follow() const { return follow_; }
    widgets::IconButton* exportButton() const { return export_; }
    // The floating button shown now.
    widgets::FloatingActionButton* followButton() const;

    // What a tap on a row's level mark does.
    void addKeyword(const QString& levelName);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showState();
    bool showRows(const core::LogsState& s);
    void showFollowButton(bool following);

    base::rx::Container& container_;
    LogsPageState* state_;
    widgets::PageScaffold* scaffold_;
    LogListView* list_;
    widgets::EmptyStateView* empty_;
    widgets::ScrollToEndBox* follow_;
    widgets::FadeScaleSwitcher* fab_;
    QStackedLayout* stack_;
    widgets::IconButton* export_ = nullptr;
    bool shown_ = false;
    std::optional<core::LogsState> rowsFrom_;  // the state the rows were filtered from
};

}  // namespace corvanta::views
