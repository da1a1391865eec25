#pragma once
// The change-password page at "/change_password": the header, the three
// password fields in their rounded boxes and the gradient confirm button.
// The account centre opens it through openAdaptivePage (a page in the
// mobile view, a side sheet otherwise).
//
//   openAdaptivePage(this, [](SheetType t) { return new ChangePasswordPage(t); });

#include <QAbstractButton>
#include <QWidget>

#include "account/password_page_states.h"
#include "l10n/text.h"
#include "widgets/sheet_props.h"

class QLabel;
class QVBoxLayout;

namespace corvanta::widgets {
class AnimationController;
class CircularProgress;
class IconButton;
class TextField;
}  // namespace corvanta::widgets

namespace corvanta::account {

// The primary colour with its blue channel raised by 40, at most 255.
QColor gradientEndColor(QColor primary);

// A colour that eases to each new target over 200 ms.
class EasedColor {
public:
    EasedColor(QWidget* owner);
    QColor value(QColor target);

private:
    QWidget* owner_;
    widgets::AnimationController* controller_;
    QColor from_, to_;
};

// The confirm button: the gradient box with its shadow, the icon and text
// in white, or a white spinner while busy.
class GradientConfirmButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GradientConfirmButton)

public:
    // A catalogue text follows the language.
    GradientConfirmButton(const l10n::Text& text, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    QSize sizeHint() const override { return {240, 56 + 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool busy_ = false;
    widgets::CircularProgress* spinner_;
    EasedColor start_, end_;
};

class ChangePasswordPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChangePasswordPage)

public:
    // The process-wide services.
    explicit ChangePasswordPage(QWidget* parent = nullptr);
    explicit ChangePasswordPage(widgets::SheetType type, QWidget* parent = nullptr);
    // Tests: the panel and the session hooks given (isMounted and the snack
    // bar are the page's own when empty).
    ChangePasswordPage(PanelApiService* panel, ChangePasswordHooks hooks, widgets::SheetType type,
                       QWidget* parent = nullptr);
    ~ChangePasswordPage() override;

    ChangePasswordPageState& state() const { return *state_; }
    widgets::SheetProps* sheet() const { return sheet_; }
    widgets::TextField* field(int index) const { return fields_[index]; }
    widgets::IconButton* eye(int index) const { return eyes_[index]; }
    GradientConfirmButton* confirmButton() const { return confirm_; }

    // The hooks of the running app: the profiles of the global state, the
    // controller's deleteProfile and updateTray, "/" on the root navigator.
    static ChangePasswordHooks standardHooks();

protected:
    // A new theme (or the first one, once the page is in its window).
    void changeEvent(QEvent* event) override;

private:
    // hooks with isMounted and the snack bar filled in where empty.
    ChangePasswordHooks withPageHooks(ChangePasswordHooks hooks);
    // The page's sections, top to bottom.
    QWidget* buildBody();
    void addHeading(QWidget* body, QVBoxLayout* v);
    void addPasswordFields(QWidget* body, QVBoxLayout* v);
    void addConfirmButton(QWidget* body, QVBoxLayout* v);
    void sync();
    void restyle();

    ChangePasswordPageState* state_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* line_ = nullptr;
    widgets::SheetProps* sheet_ = nullptr;
    widgets::TextField* fields_[3] = {};
    widgets::IconButton* eyes_[3] = {};
    GradientConfirmButton* confirm_ = nullptr;
};

}  // namespace corvanta::account
