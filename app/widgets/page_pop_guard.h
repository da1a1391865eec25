#pragma once
// Wraps a page whose back action asks first: maybePop of its navigator awaits
// onPop and leaves the page open when it answers false.
//
//   auto* guard = new PagePopGuard(page, [this]() -> QCoro::Task<bool> { co_return !editing_; });

#include <functional>

#include <QWidget>
#include <qcoro/qcorotask.h>

namespace corvanta::widgets {

class PagePopGuard : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PagePopGuard)

public:
    using Callback = std::function<QCoro::Task<bool>()>;
    PagePopGuard(QWidget* page, Callback onPop, QWidget* parent = nullptr);

    QWidget* page() const { return page_; }
    // Whether the page may close; true without a callback.
    QCoro::Task<bool> mayPop();

private:
    QWidget* page_;
    Callback onPop_;
};

}  // namespace corvanta::widgets
