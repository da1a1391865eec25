#pragma once
// An offscreen window for the views' tests: a message host around the root
// navigator (a home page below), a fresh state container and the virtual
// clock. A page is pushed over home and looked at through its route.

#include <memory>

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include "base/coro.h"
#include "base/rx.h"
#include "shell/function_tags.h"
#include "storage/global_state.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"
#include "widgets/animation_controller.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/widget_test_support.h"
#include "window/message_host.h"

namespace corvanta::views::test {

using namespace std::chrono_literals;

class ViewsWindow {
public:
    // On the given clock (a fixture's), else on one of its own.
    explicit ViewsWindow(QSize size = {680, 580}, corvanta::test::VirtualClock* external = nullptr)
        : ownClock(external ? nullptr : std::make_unique<corvanta::test::VirtualClock>()),
          clock(external ? *external : *ownClock)
    {
        widgets::AnimationController::setJumpToEnd(true);
        shell::throttler().cancel(core::FunctionTag::logs);
        nav = new widgets::Navigator;
        base::detach(nav->push<int>(new widgets::PageRoute([] { return new QLabel("home"); },
                                                           widgets::PageTransition::fade)));
        host = new window::MessageHost(nav);
        storage::globalState().navigatorKey = nav;
        widgets::test::showWindow(host, size);
    }
    ~ViewsWindow()
    {
        delete host;
        storage::globalState().navigatorKey = nullptr;
        QCoreApplication::processEvents();
        widgets::AnimationController::setJumpToEnd(false);
    }
    ViewsWindow(const ViewsWindow&) = delete;
    ViewsWindow& operator=(const ViewsWindow&) = delete;

    // Pushes the page build gives and lets it settle; gives the page.
    template <typename W>
    W* open(std::function<W*()> build)
    {
        W* page = nullptr;
        base::detach(nav->push<int>(new widgets::PageRoute(
            [&page, build] {
                page = build();
                return page;
            },
            widgets::PageTransition::fade)));
        settle();
        return page;
    }

    // Real time for work off the virtual clock (threads, sockets), in short
    // turns, settling after each.
    void pump(int rounds = 30)
    {
        for (int i = 0; i < rounds; ++i) {
            corvanta::test::processEventsUntil([] { return false; }, 10ms);
            settle();
        }
    }

    // The frame's timers (after-frame work) and posted events.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            clock.advance(0ms);
            QCoreApplication::processEvents();
        }
    }

    template <typename W>
    W* topDialog() const
    {
        QWidget* w = nav->top() ? nav->top()->widget() : nullptr;
        return w ? w->findChild<W*>() : nullptr;
    }
    QString lastMessage() const { return host->displayed().empty() ? QString() : host->displayed().back().text; }

    std::unique_ptr<corvanta::test::VirtualClock> ownClock;
    corvanta::test::VirtualClock& clock;
    base::rx::Container container;
    widgets::Navigator* nav = nullptr;
    window::MessageHost* host = nullptr;
};

}  // namespace corvanta::views::test
