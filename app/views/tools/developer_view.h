#pragma once
// The developer page: the developer switch, the logs switch, the core's log
// level and the diagnosing actions (a message, a burst of log records,
// clearing all data, pruning unused files).
//
//   auto* page = new DeveloperView(container);

#include <functional>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "base/rx.h"

namespace corvanta::views {

namespace rx = base::rx;
class FieldTile;

// 500 info records "[0] …" to "[499] …", published once so an open logs page
// shows them.
void runLogsTest(rx::Container& c);
// Asks, then wipes everything (which ends the application).
QCoro::Task<> handleClearData(QWidget* context, std::function<QCoro::Task<>()> clearAllData = {});

class DeveloperView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeveloperView)

public:
    explicit DeveloperView(rx::Container& c, QWidget* parent = nullptr);
    // The option tiles in their order.
    const std::vector<QWidget*>& options() const { return options_; }

private:
    std::vector<QWidget*> options_;
};

}  // namespace corvanta::views
