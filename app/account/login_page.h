#pragma once
// The first screen, at "/" and "/login": the sign-in form over the shared
// frame, the theme, language and customer-service buttons at the top right
// and the configuration retry area at the bottom right. The behaviour lives
// in LoginPageState; this widget shows its fields and forwards the input.
//
//   registerRoutePage(QStringLiteral("/login"), [](QWidget* p) { return new LoginPage(p); });

#include <QWidget>

#include "account/login_page_state.h"

class QLabel;
class QVBoxLayout;

namespace corvanta::widgets {
class Button;
class CheckBox;
class IconButton;
class Switch;
class TextField;
}  // namespace corvanta::widgets

namespace corvanta::account {

class AuthErrorBox;
class AuthMainButton;
class AuthPageFrame;

class LoginPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginPage)

public:
    // The process-wide services; the page starts at once.
    explicit LoginPage(QWidget* parent = nullptr);
    // Tests: the environment given, the start left to the caller when
    // start is false.
    LoginPage(LoginEnvironment environment, bool start, QWidget* parent = nullptr);
    ~LoginPage() override;

    LoginPageState& state() const { return *state_; }
    AuthPageFrame* frame() const { return frame_; }
    widgets::TextField* emailField() const { return email_; }
    widgets::TextField* passwordField() const { return password_; }
    widgets::CheckBox* rememberBox() const { return remember_; }
    widgets::CheckBox* autoLoginBox() const { return autoLogin_; }
    AuthMainButton* loginButton() const { return loginButton_; }
    AuthErrorBox* errorBox() const { return errorBox_; }
    widgets::Button* offlineButton() const { return offlineButton_; }
    widgets::IconButton* retryButton() const { return retryButton_; }
    QWidget* retryPill() const { return pill_; }
    QWidget* customerServiceButton() const { return serviceBox_; }
    QWidget* themeButton() const { return themeBox_; }
    QWidget* languageButton() const { return languageBox_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    LoginPageHooks makeHooks();
    QWidget* buildColumn();
    // The column's sections, top to bottom, each with the gaps after it.
    void addColumnHeading(QWidget* column, QVBoxLayout* v);
    void addCredentialFields(QWidget* column, QVBoxLayout* v);
    void addSubmitRow(QWidget* column, QVBoxLayout* v);
    void addPageLinks(QWidget* column, QVBoxLayout* v);
    void addColumnGap(QWidget* column, QVBoxLayout* v, int height);
    void buildCorner();
    void retranslate();
    void restyle(bool wide);
    void styleCorner(bool wide);
    void sync();
    void placeOverlays();
    void fitLanguageBox();
    void openThemeMenu();
    void watchPureBlackSwitch(widgets::Switch* toggle, std::shared_ptr<base::rx::Container> container);
    void applyThemeMenuPick(const QString& picked, base::rx::Container& container);
    void openLanguageMenu();
    void openColorDialog();
    void openSchemeDialog();

    LoginPageState* state_ = nullptr;
    AuthPageFrame* frame_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    AuthErrorBox* errorBox_ = nullptr;
    widgets::Button* offlineButton_ = nullptr;
    QLabel* emailLabel_ = nullptr;
    QLabel* passwordLabel_ = nullptr;
    widgets::TextField* email_ = nullptr;
    widgets::TextField* password_ = nullptr;
    widgets::IconButton* eye_ = nullptr;
    widgets::CheckBox* remember_ = nullptr;
    widgets::CheckBox* autoLogin_ = nullptr;
    AuthMainButton* loginButton_ = nullptr;
    widgets::Button* registerLink_ = nullptr;
    widgets::Button* resetLink_ = nullptr;
    QWidget* corner_ = nullptr;
    widgets::IconButton* translateButton_ = nullptr;
    widgets::IconButton* themeButton_ = nullptr;
    widgets::IconButton* serviceButton_ = nullptr;
    QWidget* languageBox_ = nullptr;
    QLabel* languageName_ = nullptr;
    QWidget* themeBox_ = nullptr;
    QWidget* serviceBox_ = nullptr;
    QWidget* retryArea_ = nullptr;
    QWidget* pill_ = nullptr;
    QLabel* pillText_ = nullptr;
    QWidget* retryBox_ = nullptr;
    widgets::IconButton* retryButton_ = nullptr;
    QWidget* retrySpinner_ = nullptr;
    std::vector<QWidget*> gaps_;
};

// Registers the login page at "/" and "/login" (the composition root calls it).
void registerAccountPages();

}  // namespace corvanta::account
