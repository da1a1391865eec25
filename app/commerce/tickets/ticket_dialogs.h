#pragma once
// The two dialogs of the ticket list: a new ticket (title, priority,
// content; the messages under the fields keep it open until both texts are
// given) and the confirmation of a close. Both close with true on their
// filled button and false on Cancel; a barrier tap or Escape gives none.
//
//   auto form = std::make_shared<NewTicketForm>();
//   auto ok = co_await widgets::showAnimatedDialog<bool>(page, [form] { return new CreateTicketDialog(form); });

#include <memory>

#include <QWidget>

#include "commerce/tickets/ticket_list_state.h"

namespace corvanta::widgets {
class Button;
class DropdownField;
class TextField;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

class CreateTicketDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateTicketDialog)

public:
    // form is filled (trimmed) when Create closes the dialog.
    explicit CreateTicketDialog(std::shared_ptr<NewTicketForm> form, QWidget* parent = nullptr);

    // Validates; on success fills the form and closes with true.
    void create();

    widgets::TextField* titleField() const { return title_; }
    widgets::DropdownField* priorityField() const { return priority_; }
    widgets::TextField* contentField() const { return content_; }
    widgets::Button* cancelButton() const { return cancel_; }
    widgets::Button* createButton() const { return create_; }

private:
    std::shared_ptr<NewTicketForm> form_;
    widgets::TextField* title_;
    widgets::DropdownField* priority_;
    widgets::TextField* content_;
    widgets::Button* cancel_;
    widgets::Button* create_;
};

class CloseTicketConfirmDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloseTicketConfirmDialog)

public:
    explicit CloseTicketConfirmDialog(QWidget* parent = nullptr);

    widgets::Button* cancelButton() const { return cancel_; }
    widgets::Button* confirmButton() const { return confirm_; }

private:
    widgets::Button* cancel_;
    widgets::Button* confirm_;
};

}  // namespace corvanta::commerce
