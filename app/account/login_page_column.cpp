// The sign-in column, top to bottom: the heading with the error box and the
// offline button, the e-mail and password fields, the remember and
// auto-login boxes with the sign-in button, and the register and reset
// links. restyle and sync find its gaps by their order.

#include "account/login_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "account/auth_page_frame.h"
#include "account/login_page_parts.h"
#include "base/coro.h"
#include "widgets/button.h"
#include "widgets/check_box.h"
#include "widgets/icon_button.h"
#include "widgets/navigator.h"
#include "widgets/text_field.h"

namespace corvanta::account {

// Calls the sections in their order on screen, which also fixes the gap indexes: the heading makes
// 0 to 3, the fields 4 to 7, the submit row 8 and 9, and the links none. Moving a section means
// renumbering the indexes in restyle and sync.
QWidget* LoginPage::buildColumn()
{
    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    // With no spacing of its own, the layout leaves all vertical distances to the gap widgets.
    v->setSpacing(0);
    addColumnHeading(column, v);
    addCredentialFields(column, v);
    addSubmitRow(column, v);
    addPageLinks(column, v);
    return column;
}

// A gap is a widget and not layout spacing, because a hidden widget takes no room and its height
// can be changed later. The height given is final only for gaps that restyle does not set: gap 5
// starts at 16 and becomes 14 in the narrow layout.
void LoginPage::addColumnGap(QWidget* column, QVBoxLayout* v, int height)
{
    auto* g = new QWidget(column);
    g->setFixedHeight(height);
    gaps_.push_back(g);
    v->addWidget(g);
}

// The title, the subtitle, the error box and the offline button.
void LoginPage::addColumnHeading(QWidget* column, QVBoxLayout* v)
{
    title_ = authTextLabel(column);
    v->addWidget(title_);
    addColumnGap(column, v, 6);
    subtitle_ = authTextLabel(column);
    v->addWidget(subtitle_);
    addColumnGap(column, v, 12);
    errorBox_ = new AuthErrorBox(column);
    v->addWidget(errorBox_);
    addColumnGap(column, v, 16);
    auto offlineStyle = widgets::ButtonStyle::outlined();
    offlineStyle.radius = 12;
    offlineStyle.height = 44;
    offlineButton_ = new widgets::Button(QStringLiteral("使用离线模式"), offlineStyle, column);
    offlineButton_->setIconCode(loginIcon::offline);
    offlineButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button is reachable only while sync shows it, that is, with an error on screen and
    // offlineAvailable set.
    connect(offlineButton_, &QAbstractButton::clicked, this,
            [this] { base::detach(state_->startOfflineMode(), "startOfflineMode"); });
    v->addWidget(offlineButton_);
    addColumnGap(column, v, 16);
}

// The e-mail and password fields, each under its label (shown when wide).
void LoginPage::addCredentialFields(QWidget* column, QVBoxLayout* v)
{
    emailLabel_ = authTextLabel(column);
    v->addWidget(emailLabel_);
    addColumnGap(column, v, 6);
    email_ = new widgets::TextField(column, authFieldStyle());
    email_->setLeadingIcon(loginIcon::email);
    email_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    connect(email_, &widgets::TextField::textChanged, this, [this](const QString& t) { state_->setEmail(t); });
    // Enter moves on to the password here; in the password field it submits.
    connect(email_->lineEdit(), &QLineEdit::returnPressed, this, [this] { password_->setFocus(); });
    v->addWidget(email_);
    addColumnGap(column, v, 16);
    passwordLabel_ = authTextLabel(column);
    v->addWidget(passwordLabel_);
    addColumnGap(column, v, 6);
    password_ = new widgets::TextField(column, authFieldStyle());
    password_->setLeadingIcon(loginIcon::lock);
    // Starts with the masked icon; from the first sync on, the icon follows obscurePassword.
    eye_ = new widgets::IconButton(loginIcon::masked, widgets::IconButtonStyle::standard().withIconSize(22));
    password_->setTrailingWidget(eye_);
    // Changes only the state. The echo mode and the icon are both set in sync from the same flag,
    // so they cannot disagree.
    connect(eye_, &QAbstractButton::clicked, this, [this] { state_->toggleObscurePassword(); });
    connect(password_, &widgets::TextField::textChanged, this, [this](const QString& t) { state_->setPassword(t); });
    // The same submitLogin as the button's, but called without a look at the button's mode: Enter
    // can reach it while the button shows busy or waiting.
    connect(password_->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { base::detach(state_->submitLogin(), "submitLogin"); });
    v->addWidget(password_);
    addColumnGap(column, v, 12);
}

// The remember and auto-login boxes side by side, then the sign-in button.
void LoginPage::addSubmitRow(QWidget* column, QVBoxLayout* v)
{
    auto* boxes = new QWidget(column);
    auto* row = new QHBoxLayout(boxes);
    row->setContentsMargins(0, 0, 0, 0);
    remember_ = new widgets::CheckBox(QString(), boxes);
    autoLogin_ = new widgets::CheckBox(QString(), boxes);
    // Equal stretch gives the two boxes equal shares of the row, so the second keeps its place
    // whatever the length of the first one's text.
    row->addWidget(remember_, 1);
    row->addWidget(autoLogin_, 1);
    // clicked and not toggled: setChecked in sync does not emit clicked, so showing the state's
    // value is never taken for a choice by the user.
    connect(remember_, &QAbstractButton::clicked, this, [this](bool on) { state_->setRememberAccountChecked(on); });
    connect(autoLogin_, &QAbstractButton::clicked, this, [this](bool on) { state_->setAutoLoginChecked(on); });
    v->addWidget(boxes);
    addColumnGap(column, v, 24);
    loginButton_ = new AuthMainButton(QString(), loginIcon::login, column);
    connect(loginButton_, &QAbstractButton::clicked, this, [this] { base::detach(state_->submitLogin(), "submitLogin"); });
    v->addWidget(loginButton_);
    addColumnGap(column, v, 18);
}

// The register link on the left, the reset-password link on the right.
void LoginPage::addPageLinks(QWidget* column, QVBoxLayout* v)
{
    auto* links = new QWidget(column);
    auto* linkRow = new QHBoxLayout(links);
    linkRow->setContentsMargins(0, 0, 0, 0);
    auto linkStyle = widgets::ButtonStyle::text();
    registerLink_ = new widgets::Button(QString(), linkStyle, links);
    registerLink_->setIconCode(loginIcon::registerAccount);
    resetLink_ = new widgets::Button(QString(), linkStyle, links);
    resetLink_->setIconCode(loginIcon::resetPassword);
    linkRow->addWidget(registerLink_);
    // The stretch takes the spare width and pushes the two links to opposite edges.
    linkRow->addStretch(1);
    linkRow->addWidget(resetLink_);
    for (auto [button, route] : {std::pair{registerLink_, "/register"}, std::pair{resetLink_, "/reset_password"}}) {
        // Made inside the loop and copied into the lambda, so each button keeps its own route
        // after the loop has ended.
        const QString name = QString::fromLatin1(route);
        connect(button, &QAbstractButton::clicked, this, [this, name] {
            // Looked up at the click, not while the column is built, since the page may not have
            // been placed in a navigator by then. Without a navigator, or with the route not
            // registered, the click does nothing.
            widgets::Navigator* nav = widgets::Navigator::of(this);
            if (!nav || !nav->routeNamed(name))
                return;
            base::detach(nav->pushNamed(name), "push");
        });
    }
    v->addWidget(links);
}

}  // namespace corvanta::account
