/*
 * Provides two page wrappers: one holds a shared flag on from its construction to its destruction,
 * the other builds its page through a callback and can drop it when hidden. Flag changes are
 * deferred by a frame, while pages are built at once.
 */
#include "widgets/back_block.h"

#include <QHideEvent>
#include <QVBoxLayout>

#include "storage/global_state.h"
#include "storage/state_notifiers.h"
#include "widgets/navigator.h"

namespace corvanta::widgets {

namespace {
void setBackBlock(bool on)
{
    afterNextFrame([on] {
        // Looked up when the callback runs, not when it is queued; without a container the change
        // is dropped.
        if (const auto& container = storage::globalState().container)
            container->set(storage::backBlockProvider, on);
    });
}
}  // namespace

BackBlock::BackBlock(QWidget* child, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    setBackBlock(true);
}

BackBlock::~BackBlock()
{
    setBackBlock(false);
}

HomePageWrapper::HomePageWrapper(PageBuilder builder, bool keep, QWidget* parent)
    : QWidget(parent), builder_(std::move(builder)), keep_(keep)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
}

void HomePageWrapper::build()
{
    // Runs on construction and on each show, so an existing page is kept.
    if (page_ || !builder_)
        return;
    page_ = builder_();
    layout()->addWidget(page_);
}

void HomePageWrapper::showEvent(QShowEvent* event)
{
    build();
    QWidget::showEvent(event);
}

void HomePageWrapper::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Only a hide of this wrapper itself (not of the window) unloads.
    if (!keep_ && page_ && !event->spontaneous() && isHidden()) {
        // The QPointer turns null here, which lets the next showEvent build a new page.
        delete page_.data();
    }
}

}  // namespace corvanta::widgets
