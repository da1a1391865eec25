/*
 * Edits one landing proxy in a form and hands the result to whoever opened the dialog. The
 * constructor fills the fields from a base item, and confirm() checks them, then either shows one
 * refusal under its field or closes the route with a copy of the base item carrying the new
 * values. Because a refusal changes a field's height, showing one or clearing it by typing is
 * followed by a new layout of the dialog.
 */
#include "editors/landing/landing_proxy_dialog.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "l10n/localized_messages.h"
#include "widgets/button.h"
#include "widgets/dialog_frame.h"
#include "widgets/dialog_route.h"
#include "widgets/modal_route.h"
#include "widgets/route.h"
#include "widgets/segmented_button.h"
#include "widgets/text_field.h"
#include "widgets/theme.h"

namespace corvanta::editors {

namespace {

constexpr int dialogContentWidth = 360;

// A refusal shown or cleared changes the field's height: the route sizes
// the dialog again.
void refit(QWidget* field)
{
    // Without a modal route around the field there is no dialog to size, so nothing is done.
    auto* route = dynamic_cast<widgets::ModalRoute*>(widgets::Route::of(field));
    if (!route)
        return;
    // The layouts keep their sizes for a width until told otherwise.
    for (QWidget* w = field; w && w != route->widget(); w = w->parentWidget()) {
        if (w->layout())
            w->layout()->invalidate();
    }
    // Delivers the pending layout requests now rather than on the next pass of the event loop, so
    // that relayout() measures the new heights.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    route->relayout();
}

widgets::TextField* field(const QString& label, const QString& text, QWidget* parent)
{
    auto* f = new widgets::TextField(parent);
    f->setLabel(label);
    f->setText(text);
    return f;
}

}  // namespace

LandingProxyDialog::LandingProxyDialog(std::optional<LandingProxy> initial, QWidget* parent)
    : QWidget(parent), base_(initial.value_or(LandingProxy{}))
{
    const l10n::LocalizedMessages msgs;
    auto* content = new QWidget;
    content->setMinimumWidth(dialogContentWidth);
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(widgets::spacing::m);
    grid->setVerticalSpacing(widgets::spacing::m);
    label_ = field(msgs.name(), base_.label, content);
    address_ = field(msgs.address(), base_.ip, content);
    // A new item starts with an empty port, which lets the hint show instead of the default item's
    // number.
    port_ = field(msgs.port(), initial ? QString::number(base_.port) : QString(), content);
    port_->setNumeric(true);
    port_->setHint(QStringLiteral("1080"));
    // Index 0 is SOCKS5 and 1 is HTTP, and confirm() reads the choice back by the same positions,
    // so the order must match there. A stored protocol other than landingHttp is shown as SOCKS5.
    protocol_ = new widgets::SegmentedButton({widgets::Segment(QStringLiteral("SOCKS5")), widgets::Segment(QStringLiteral("HTTP"))},
                                             base_.protocol == landingHttp ? 1 : 0, content);
    user_ = field(msgs.user(), base_.username, content);
    password_ = field(msgs.password(), base_.password, content);
    password_->lineEdit()->setEchoMode(QLineEdit::Password);
    // The fields that can be refused take a full row, so their message fits
    // under them.
    grid->addWidget(label_, 0, 0, 1, 2);
    grid->addWidget(address_, 1, 0, 1, 2);
    grid->addWidget(port_, 2, 0, 1, 2);
    grid->addWidget(protocol_, 3, 0, 1, 2);
    grid->addWidget(user_, 4, 0, Qt::AlignTop);
    grid->addWidget(password_, 4, 1, Qt::AlignTop);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    auto* cancel = new widgets::Button(msgs.cancel(), widgets::ButtonStyle::text());
    connect(cancel, &widgets::Button::clicked, this, [this] {
        if (widgets::Route* route = widgets::Route::of(this))
            route->close();
    });
    save_ = new widgets::Button(msgs.save(), widgets::ButtonStyle::text());
    connect(save_, &widgets::Button::clicked, this, [this] { confirm(); });
    // Only these three can carry a refusal, as fieldOf() returns no other field. Typing removes
    // the message at once; the early return spares a new layout on each keystroke when no message
    // is shown.
    for (widgets::TextField* f : {label_, address_, port_})
        connect(f, &widgets::TextField::textChanged, this, [this, f] {
            if (!f->error())
                return;
            f->setError(std::nullopt);
            refit(f);
        });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The title follows the id, not whether an item was passed: an initial item with an empty id
    // is still titled as an addition.
    layout->addWidget(new widgets::DialogFrame(base_.id.isEmpty() ? msgs.add() : msgs.edit(), content,
                                               {cancel, save_}));
}

// Finds the text field that shows a refusal. The protocol button is no text field, so its refusal
// appears under the port, in the row just above it.
widgets::TextField* LandingProxyDialog::fieldOf(LandingField f) const
{
    switch (f) {
    case LandingField::label:
        return label_;
    case LandingField::address:
        return address_;
    case LandingField::port:
    case LandingField::protocol:
        return port_;
    }
    return label_;
}

std::optional<LandingProxy> LandingProxyDialog::confirm()
{
    const QString protocol = protocol_->selected() == 1 ? landingHttp : landingSocks5;
    // Old messages go first, so at most one stays visible: if the address has been corrected and
    // the port is now refused, only the port shows a message.
    for (widgets::TextField* f : {label_, address_, port_})
        f->setError(std::nullopt);
    // Label and address are checked and stored without surrounding spaces, so " Home " becomes
    // "Home". User name and password are taken exactly as typed, since a space may belong to them.
    const QString label = label_->text().trimmed();
    const QString address = address_->text().trimmed();
    if (const auto refusal = checkLandingProxy(label, address, port_->text(), protocol)) {
        widgets::TextField* refused = fieldOf(refusal->field);
        refused->setError(refusal->text);
        refit(refused);
        return std::nullopt;
    }
    // Starting from the base item carries over its id and whatever else the form does not show.
    LandingProxy item = base_;
    item.label = label;
    item.ip = address;
    // The dereference relies on checkLandingProxy() having refused port text that does not parse;
    // loosening that check would break this line.
    item.port = *parseLandingPort(port_->text());
    item.protocol = protocol;
    item.username = user_->text();
    item.password = password_->text();
    // Outside a route the item is only returned, with nothing to close.
    if (widgets::Route* route = widgets::Route::of(this))
        route->closeWith(item);
    return item;
}

QCoro::Task<std::optional<LandingProxy>> showLandingProxyDialog(QWidget* context, std::optional<LandingProxy> initial)
{
    auto task = widgets::showAnimatedDialog<LandingProxy>(context, [initial] { return new LandingProxyDialog(initial); });
    auto result = co_await task;
    co_return result;
}

}  // namespace corvanta::editors
