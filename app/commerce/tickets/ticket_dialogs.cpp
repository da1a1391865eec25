/*
 * Builds the ticket list's two dialogs as plain widgets that report back through the route they
 * stand in. A filled NewTicketForm and a bool are the whole result: the creator shares the form
 * with the dialog, waits for the route to close and reads the form when it gets true. Field checks
 * happen in create(), which closes the route only once both texts are present; the confirmation
 * has nothing to check.
 */
#include "commerce/tickets/ticket_dialogs.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "commerce/page_look.h"
#include "l10n/localized_messages.h"
#include "widgets/button.h"
#include "widgets/dialog_frame.h"
#include "widgets/route.h"
#include "widgets/tab_bar.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

namespace corvanta::commerce {
namespace {

using widgets::Button;
using widgets::ButtonStyle;

void closeWith(QWidget* dialog, bool result)
{
    // A dialog outside a route, such as one built on its own, has nothing to close, so the result
    // is dropped.
    if (widgets::Route* route = widgets::Route::of(dialog))
        route->closeWith(result);
}

}  // namespace

CreateTicketDialog::CreateTicketDialog(std::shared_ptr<NewTicketForm> form, QWidget* parent)
    : QWidget(parent), form_(std::move(form))
{
    // The entries' order is the level itself: low is 0, medium 1 and high 2, so form_->level can
    // preselect an entry and the index can be stored back unchanged.
    const l10n::LocalizedMessages m;
    auto* content = new QWidget;
    // The frame's padding on both sides is taken off first, so that content plus padding comes to
    // dialogWidth.
    content->setMinimumWidth(dialogWidth - 2 * widgets::DialogFrameStyle().padding);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    title_ = new widgets::TextField(content);
    title_->setObjectName(QStringLiteral("ticketTitle"));
    title_->setLabel(m.ticketTitle());
    column->addWidget(title_);
    column->addSpacing(widgets::spacing::l);
    priority_ = new widgets::DropdownField(m.priority(), {m.low(), m.medium(), m.high()},
                                           static_cast<int>(form_->level), content);
    priority_->setObjectName(QStringLiteral("ticketPriority"));
    column->addWidget(priority_);
    column->addSpacing(widgets::spacing::l);
    content_ = new widgets::TextField(content);
    content_->setMaxLines(3);
    content_->setObjectName(QStringLiteral("ticketContent"));
    content_->setLabel(m.ticketContent());
    column->addWidget(content_);

    cancel_ = new Button(m.cancel(), ButtonStyle::text());
    create_ = new Button(m.create(), ButtonStyle::filled());
    frameDialog(this, m.createTicket(), content, {cancel_, create_});

    connect(cancel_, &QAbstractButton::clicked, this, [this] { closeWith(this, false); });
    connect(create_, &QAbstractButton::clicked, this, &CreateTicketDialog::create);
    // Enter in the title is the filled button; in the content it breaks the line.
    connect(title_->lineEdit(), &QLineEdit::returnPressed, this, &CreateTicketDialog::create);
    // The level goes into the form at once, so it stays changed even after Cancel, unlike the two
    // texts. An index of -1 (no entry) becomes 0, the low level.
    connect(priority_, &widgets::DropdownField::currentChanged, this,
            [this](int index) { form_->level = index < 0 ? 0 : index; });
}

void CreateTicketDialog::create()
{
    const l10n::LocalizedMessages m;
    const QString subject = title_->text().trimmed();
    const QString message = content_->text().trimmed();
    // Both fields are marked before the test below, so two empty fields show two messages at once;
    // nullopt clears a message left from an earlier try. Text of spaces alone counts as empty
    // after trimming.
    title_->setError(subject.isEmpty() ? std::optional<QString>(m.pleaseInputTicketTitle()) : std::nullopt);
    content_->setError(message.isEmpty() ? std::optional<QString>(m.pleaseInputTicketContent()) : std::nullopt);
    if (subject.isEmpty() || message.isEmpty()) {
        // The messages can change the content's height, so the size hint is invalidated before the
        // route is fitted to it.
        updateGeometry();
        fitRoute(this);
        return;
    }
    // The form must be complete before the route closes, because the waiting caller reads it
    // afterwards.
    form_->subject = subject;
    form_->message = message;
    form_->level = priority_->currentIndex() < 0 ? 0 : priority_->currentIndex();
    closeWith(this, true);
}

// Asks before a ticket is closed and only reports the answer; the closing itself is left to
// whoever opened the dialog.
CloseTicketConfirmDialog::CloseTicketConfirmDialog(QWidget* parent) : QWidget(parent)
{
    const l10n::LocalizedMessages m;
    auto* text = new widgets::TextLabel(m.confirmCloseTicket(), &widgets::TextTheme::bodyMedium,
                                       &widgets::ColorScheme::onSurfaceVariant);
    text->setWordWrap(true);
    text->setMinimumWidth(dialogWidth - 2 * widgets::DialogFrameStyle().padding);
    cancel_ = new Button(m.cancel(), ButtonStyle::text());
    confirm_ = new Button(m.confirm(), ButtonStyle::filled());
    frameDialog(this, m.closeTicket(), text, {cancel_, confirm_});
    connect(cancel_, &QAbstractButton::clicked, this, [this] { closeWith(this, false); });
    connect(confirm_, &QAbstractButton::clicked, this, [this] { closeWith(this, true); });
}

}  // namespace corvanta::commerce
