// The support tickets at their largest expected size: a list of 500 tickets
// and a thread of 300 messages. Opening (model fill and the first paint at
// 1200x800) and scrolling by a page, each paint timed as one frame.

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "commerce/tickets/ticket_detail_page.h"
#include "commerce/tickets/ticket_list_page.h"

namespace {

using namespace corvanta;
using account::Ticket;
using account::TicketMessage;

// Measures how long two ticket views take to open and to move by one page, on generated data. The
// builders make plain tickets; a small struct then wires a model, a delegate and a list view
// together, and each benchmark fills the model before the view is shown. The opening benchmarks
// make a fresh view in every pass, while the scrolling ones fill a single view and hand it to a
// shared loop that also records the slowest frame.
std::vector<Ticket> manyTickets()
{
    std::vector<Ticket> out;
    for (int i = 0; i < 500; ++i) {
        Ticket t;
        t.id = i + 1;
        t.subject = QStringLiteral("Ticket %1: the nodes of region %2 time out in the evening").arg(i).arg(i % 17);
        t.level = i % 3;
        t.status = i % 4 == 0 ? 0 : i % 3;
        t.replyStatus = i % 5 == 0;
        t.createdAt = 1'767'000'000 - i * 3600;
        t.messages = std::vector<TicketMessage>{
            {.message = QStringLiteral("A first message that explains the problem in a sentence or two.")},
            {.message = QStringLiteral("The last answer, long enough to need both preview lines and an ellipsis "
                                       "at the end of the second one when the card is narrow enough.")}};
        out.push_back(std::move(t));
    }
    return out;
}

// Messages alternate sides, starting with isMe true, and are a minute apart. The phrase is
// repeated one to six times so that the rows differ in length: message 4 has five repeats, message
// 6 is back to one.
Ticket longThread()
{
    Ticket t;
    t.id = 1;
    t.subject = QStringLiteral("A long conversation about the connection in the evening");
    t.level = 2;
    t.createdAt = 1'767'000'000;
    std::vector<TicketMessage> messages;
    for (int i = 0; i < 300; ++i) {
        TicketMessage m;
        m.id = i + 1;
        m.isMe = i % 2 == 0;
        m.createdAt = 1'767'000'000 + i * 60;
        m.message = QStringLiteral("Message %1: ").arg(i) +
                    QString(QStringLiteral("some words of the conversation ")).repeated(1 + i % 6);
        messages.push_back(std::move(m));
    }
    t.messages = std::move(messages);
    return t;
}

// The order of the members matters: they are destroyed in reverse, so the view goes before the
// delegate and the model it uses. setItemDelegate does not take ownership, so the delegate has to
// live here.
struct ListView {
    commerce::TicketListModel model;
    commerce::TicketCardDelegate delegate{&model};
    QListView view;
    ListView()
    {
        view.setUniformItemSizes(false);
        view.setResizeMode(QListView::Adjust);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setItemDelegate(&delegate);
        delegate.setView(&view);
        view.setModel(&model);
        view.resize(1200, 800);
    }
};

// The delegate's constructor takes the view as well, so the view is declared before it, unlike in
// ListView.
struct ThreadView {
    commerce::TicketThreadModel model;
    QListView view;
    commerce::TicketBubbleDelegate delegate{&model, &view};
    ThreadView()
    {
        view.setUniformItemSizes(false);
        view.setResizeMode(QListView::Adjust);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.resize(1200, 800);
    }
};

template <typename View>
void scrollAPage(benchmark::State& state, View& v)
{
    // Showing, laying out and painting once before the loop keeps the cost of opening out of the
    // first scroll frame.
    v.view.show();
    QCoreApplication::processEvents();
    v.view.viewport()->repaint();
    QScrollBar* bar = v.view.verticalScrollBar();
    double worst = 0;
    QElapsedTimer frame;
    for (auto _ : state) {
        frame.start();
        const int next = bar->value() + v.view.viewport()->height();
        // Wraps to the top once a full page no longer fits: with a height of 800 and a maximum of
        // 2000 the values run 0, 800, 1600 and then 0, as 2400 is past the end. The jump back is
        // timed as a frame too.
        bar->setValue(next > bar->maximum() ? 0 : next);
        // repaint() paints before it returns; update() would leave the paint to the event loop,
        // outside the measured frame.
        v.view.viewport()->repaint();
        worst = std::max(worst, frame.nsecsElapsed() / 1e6);
    }
    state.counters["worst_frame_ms"] = worst;
}

void BM_TicketListOpens(benchmark::State& state)
{
    const std::vector<Ticket> tickets = manyTickets();
    const commerce::TicketListFields fields;
    for (auto _ : state) {
        // Building and destroying the view are part of the timed pass; only the tickets are made
        // beforehand.
        ListView v;
        v.model.setTickets(tickets, fields);
        v.view.show();
        QCoreApplication::processEvents();
        v.view.viewport()->repaint();
    }
}
BENCHMARK(BM_TicketListOpens)->Unit(benchmark::kMillisecond);

void BM_TicketListScrollsAPage(benchmark::State& state)
{
    ListView v;
    v.model.setTickets(manyTickets(), commerce::TicketListFields{});
    scrollAPage(state, v);
}
BENCHMARK(BM_TicketListScrollsAPage)->Unit(benchmark::kMillisecond);

void BM_TicketThreadOpens(benchmark::State& state)
{
    const Ticket ticket = longThread();
    for (auto _ : state) {
        ThreadView v;
        v.model.setTicket(ticket);
        v.view.show();
        QCoreApplication::processEvents();
        v.view.viewport()->repaint();
    }
}
BENCHMARK(BM_TicketThreadOpens)->Unit(benchmark::kMillisecond);

void BM_TicketThreadScrollsAPage(benchmark::State& state)
{
    ThreadView v;
    v.model.setTicket(longThread());
    scrollAPage(state, v);
}
BENCHMARK(BM_TicketThreadScrollsAPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::widgets);
}
