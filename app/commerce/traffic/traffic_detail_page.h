#pragma once
// The traffic detail page: the account's traffic log as the panel records
// it, one card per record, with the app-bar refresh, Retry and pull. The
// account centre's "Traffic detail" tile opens it.
//
//   base::detach(openTrafficDetailPage(this), "traffic detail");   // a page or a side sheet of 450

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "commerce/traffic/traffic_detail_state.h"
#include "widgets/sheet_props.h"

class QStackedWidget;

namespace corvanta::widgets {
class Button;
class IconButton;
class RefreshIndicator;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

class ContentLabel;
class TrafficLogList;

inline constexpr int trafficDetailPageWidth = 450;

// A page in the mobile view, else a side sheet of at most 450 wide;
// completes when it closes.
QCoro::Task<> openTrafficDetailPage(QWidget* context, TrafficServices services = TrafficServices::standard());

class TrafficDetailPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrafficDetailPage)

public:
    enum class View { loading, error, empty, list };

    // Starts the first load.
    TrafficDetailPage(widgets::SheetType type, TrafficServices services, QWidget* parent = nullptr);

    TrafficDetailPageState* state() const { return state_; }
    View view() const { return view_; }
    widgets::IconButton* refreshButton() const { return refresh_; }
    widgets::Button* retryButton() const { return retry_; }
    ContentLabel* errorText() const { return errorText_; }
    TrafficLogList* list() const { return list_; }
    widgets::RefreshIndicator* pullRefresh() const { return pull_; }

private:
    void sync();
    void syncRefresh();

    TrafficDetailPageState* state_;
    View view_ = View::loading;
    widgets::IconButton* refresh_ = nullptr;
    QStackedWidget* body_ = nullptr;
    ContentLabel* errorText_ = nullptr;
    widgets::Button* retry_ = nullptr;
    TrafficLogList* list_ = nullptr;
    widgets::RefreshIndicator* pull_ = nullptr;
};

}  // namespace corvanta::commerce
