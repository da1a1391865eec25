/*
 * Stacks the chat body in a column and keeps an app bar above it only while no page scaffold
 * encloses the shell. The constructor and each change of parent call rebuild, which compares the
 * surroundings with the bar it has.
 */
#include "commerce/chat/chat_page_shell.h"

#include <QEvent>
#include <QVBoxLayout>

#include "l10n/localized_messages.h"
#include "widgets/page_scaffold.h"

namespace corvanta::commerce {

ChatPageShell::ChatPageShell(QWidget* body, QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)), body_(body)
{
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addWidget(body_, 1);
    rebuild();
}

bool ChatPageShell::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        rebuild();
    return QWidget::event(event);
}

// Acts only on a mismatch, so repeated calls leave an existing bar alone. Index 0 puts a new bar
// above the body, which was added first.
void ChatPageShell::rebuild()
{
    const bool inside = parentWidget() && widgets::findPageScaffoldState(parentWidget());
    if (inside && appBar_) {
        delete appBar_;
        appBar_ = nullptr;
    } else if (!inside && !appBar_) {
        widgets::AppBarOptions options;
        options.title = l10n::LocalizedMessages().onlineCustomerService();
        appBar_ = new widgets::AppBar(std::move(options), this);
        column_->insertWidget(0, appBar_);
    }
}

}  // namespace corvanta::commerce
