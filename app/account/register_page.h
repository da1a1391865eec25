#pragma once
// The registration page at "/register" and the password reset page at
// "/reset_password": the shared frame of the sign-in pages with a back
// button, the title over the card (narrow) or in the panel (wide), the error
// banner, the form with its e-mail code button, the main button and the
// footer link back to the sign-in. The behaviour lives in the page states.
//
//   registerRoutePage(QStringLiteral("/register"), [](QWidget* p) { return new RegisterPage(p); });

#include <QWidget>

#include "account/password_page_states.h"
#include "account/register_page_state.h"
#include "core/widget_factory.h"

class QLabel;
class QVBoxLayout;

namespace corvanta::widgets {
class Button;
class DropdownField;
class IconButton;
class TextField;
}  // namespace corvanta::widgets

namespace corvanta::account {

class AuthErrorBox;
class AuthMainButton;
class AuthPageFrame;

// What the registration and reset pages share.
class AuthFormPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthFormPage)

public:
    AuthPageFrame* frame() const { return frame_; }
    AuthErrorBox* errorBox() const { return errorBox_; }
    AuthMainButton* mainButton() const { return mainButton_; }
    widgets::IconButton* backButton() const { return back_; }
    widgets::Button* codeButton() const { return codeButton_; }
    widgets::Button* backToLoginLink() const { return footerLink_; }

protected:
    struct Spacing {
        int labelGap;            // wide: label line to field
        int fieldGapWide, fieldGapNarrow;
        int buttonGapWide, buttonGapNarrow;
        int footerGapWide, footerGapNarrow;
    };
    // Catalogue texts given to the form follow the language.
    AuthFormPage(const l10n::Text& title, const l10n::Text& subtitle, core::IconCode brandIcon, Spacing spacing,
                 QWidget* parent);

    widgets::TextField* addField(const l10n::Text& label, const l10n::Text& hint, core::IconCode icon);
    widgets::Button* makeCodeButton(widgets::TextField* field);
    void styleCodeButton(bool countingDown, int seconds, bool busy);
    void addMainButton(const l10n::Text& text, core::IconCode icon);
    void addFooter(const l10n::Text& text);
    void showError(const std::optional<l10n::Text>& text);
    // The field with its label line and the gap before it.
    void setFieldShown(widgets::TextField* field, bool shown);
    void setFieldLabel(widgets::TextField* field, const l10n::Text& label);
    // Pops the page from its navigator.
    void leave();
    virtual void restyle(bool wide);

    void resizeEvent(QResizeEvent* event) override;
    // A new theme (or the first one, once the page is in its window).
    void changeEvent(QEvent* event) override;
    virtual void themeChanged() {}

    AuthPageFrame* frame_ = nullptr;
    widgets::IconButton* back_ = nullptr;
    QWidget* backBox_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* form_ = nullptr;
    AuthErrorBox* errorBox_ = nullptr;
    AuthMainButton* mainButton_ = nullptr;
    widgets::Button* codeButton_ = nullptr;
    widgets::TextField* codeField_ = nullptr;
    widgets::Button* footerLink_ = nullptr;

private:
    struct Field {
        QLabel* label;
        QWidget* labelGap;
        widgets::TextField* field;
        l10n::Text text;
        QWidget* gapBefore;
        bool shown = true;
    };
    void applyField(const Field& f, bool wide);
    Spacing spacing_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* narrowTitle_ = nullptr;
    QLabel* narrowSubtitle_ = nullptr;
    QWidget* titleGap_ = nullptr;
    QWidget* subtitleGap_ = nullptr;
    QWidget* errorGap_ = nullptr;
    QWidget* buttonGap_ = nullptr;
    QWidget* footerGap_ = nullptr;
    QLabel* footerText_ = nullptr;
    std::vector<Field> fields_;
    std::vector<QWidget*> fieldGaps_;
};

class RegisterPage : public AuthFormPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterPage)

public:
    explicit RegisterPage(QWidget* parent = nullptr);
    // Tests: the environment given; the start left to the caller when start is false.
    RegisterPage(RegisterEnvironment environment, bool start, QWidget* parent = nullptr);
    ~RegisterPage() override;

    RegisterPageState& state() const { return *state_; }
    widgets::TextField* emailField() const { return email_; }
    widgets::TextField* passwordField() const { return password_; }
    widgets::TextField* inviteField() const { return invite_; }
    widgets::TextField* emailCodeField() const { return code_; }
    widgets::DropdownField* suffixSelector() const { return suffix_; }
    QWidget* loadingView() const { return loading_; }

protected:
    void restyle(bool wide) override;
    void resizeEvent(QResizeEvent* event) override;
    void themeChanged() override { sync(); }

private:
    RegisterPageHooks makeHooks();
    void sync();

    RegisterPageState* state_ = nullptr;
    widgets::TextField* email_ = nullptr;
    widgets::TextField* password_ = nullptr;
    widgets::TextField* invite_ = nullptr;
    widgets::TextField* code_ = nullptr;
    widgets::IconButton* eye_ = nullptr;
    widgets::DropdownField* suffix_ = nullptr;
    QWidget* codeGap_ = nullptr;
    QWidget* loading_ = nullptr;
    QStringList shownSuffixes_;
};

class ResetPasswordPage : public AuthFormPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResetPasswordPage)

public:
    explicit ResetPasswordPage(QWidget* parent = nullptr);
    ResetPasswordPage(PanelApiService* panel, QWidget* parent);
    ~ResetPasswordPage() override;

    ResetPasswordPageState& state() const { return *state_; }
    widgets::TextField* emailField() const { return email_; }
    widgets::TextField* emailCodeField() const { return code_; }
    widgets::TextField* newPasswordField() const { return password_; }

protected:
    void themeChanged() override { sync(); }

private:
    void sync();

    ResetPasswordPageState* state_ = nullptr;
    widgets::TextField* email_ = nullptr;
    widgets::TextField* code_ = nullptr;
    widgets::TextField* password_ = nullptr;
    widgets::IconButton* eye_ = nullptr;
};

// "/register", "/reset_password" and "/change_password" (the login page's
// registration adds these).
void registerPasswordPages();

}  // namespace corvanta::account
