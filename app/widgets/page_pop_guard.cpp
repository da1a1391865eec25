/*
 * Lays the page out edge to edge and holds the callback that mayPop awaits.
 */
#include "widgets/page_pop_guard.h"

#include <QVBoxLayout>

namespace corvanta::widgets {

PagePopGuard::PagePopGuard(QWidget* page, Callback onPop, QWidget* parent)
    : QWidget(parent), page_(page), onPop_(std::move(onPop))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

QCoro::Task<bool> PagePopGuard::mayPop()
{
    if (!onPop_)
        co_return true;
    auto callback = onPop_;  // the guard may go while the callback runs
    // From here on no member is read, only locals kept in the coroutine.
    auto task = callback();
    const bool may = co_await task;
    co_return may;
}

}  // namespace corvanta::widgets
