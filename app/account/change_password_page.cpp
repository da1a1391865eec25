/*
 * Builds the change-password page as a thin view over ChangePasswordPageState. Keystrokes, eye
 * clicks and submits go down to the state through signal connections; the state's changed signal
 * comes back to sync(), which pushes the obscure flags, errors and busy flag into the widgets.
 * What the state needs from the rest of the app is handed to it as a set of hooks, so the page can
 * run with replacements. Colours take two routes: labels and eye buttons are set by restyle() on a
 * palette change, while the custom-painted parts read the theme on each paint and, apart from the
 * header icon, ease to it through EasedColor.
 */
#include "account/change_password_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "account/panel_api_service.h"
#include "base/coro.h"
#include "base/log.h"
#include "l10n/localized_messages.h"
#include "storage/database_notifiers.h"
#include "storage/global_state.h"
#include "widgets/animation_controller.h"
#include "widgets/bottom_sheet.h"
#include "widgets/icon_button.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/navigator.h"
#include "widgets/progress.h"
#include "widgets/shadow.h"
#include "widgets/text_field.h"
#include "widgets/theme.h"
#include "window/app_controller.h"

namespace corvanta::account {

using widgets::Theme;
using widgets::withAlpha;

namespace {

namespace passwordIcon {
constexpr core::IconCode header = 0xF0536, current = 0xF195, fresh = 0xE3B1, repeat = 0xF06F8, confirm = 0xF062E,
                         hidden = 0xF4A0, shown = 0xF4A1;
}

// Blends each channel, alpha included, so a half-transparent fill keeps its opacity while it
// eases. At t = 0 the result is a, at 1 it is b; a channel going from 100 to 200 at t = 0.25 gives
// 125.
QColor mix(QColor a, QColor b, double t)
{
    auto lerp = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()),
                  lerp(a.alpha(), b.alpha()));
}

QLabel* plainLabel(const l10n::Text& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    widgets::setText(label, text);
    // QLabel's default format guesses whether a string is rich text, so a translation with angle
    // brackets in it could be rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Changes one role on a copy of the label's palette and leaves the others as they were. The
// resulting PaletteChange goes to the label, not to the page, so calling this from restyle() does
// not start another restyle.
void paintWith(QLabel* label, const QFont& font, QColor color)
{
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

// The rounded box of one password field: surface container at 50 %.
class FieldBox : public QWidget {
public:
    FieldBox(widgets::TextField* field, QWidget* parent) : QWidget(parent), fill_(this)
    {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        // The layout makes the box the field's parent, so the field is drawn as a child on top of
        // the fill painted below.
        v->addWidget(field);
        field_ = field;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Theme& t = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Only the field's box, not the error line under it.
        path.addRoundedRect(QRectF(0, 4, width(), 56 - 4), 16, 16);
        p.fillPath(path, fill_.value(withAlpha(t.colors.surfaceContainer, 0.5)));
    }

private:
    EasedColor fill_;
    widgets::TextField* field_ = nullptr;
};

// The round header icon on the primary container.
class HeaderIcon : public QWidget {
public:
    using QWidget::QWidget;
    // A 48 icon with 16 of padding on each side, 80 in all; paintEvent draws the icon at that same
    // fixed offset, so the two must change together.
    QSize sizeHint() const override { return {48 + 32, 48 + 32}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Theme& t = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(t.colors.primaryContainer);
        p.drawEllipse(QRectF(rect()));
        widgets::paintIcon(p, passwordIcon::header, QRectF(16, 16, 48, 48), t.colors.primary);
    }
};

}  // namespace

QColor gradientEndColor(QColor primary)
{
    QColor end = primary;
    // Red, green and alpha stay as they are. A blue of 230 would come to 270, outside the range
    // setBlue accepts, so it is capped at 255.
    end.setBlue(std::min(255, primary.blue() + 40));
    return end;
}

// Each animation step only asks the owner to repaint; the colour itself is worked out when the
// owner's paintEvent calls value() again. The owner must therefore keep calling value() from its
// painting for the easing to be seen.
EasedColor::EasedColor(QWidget* owner)
    : owner_(owner), controller_(new widgets::AnimationController(widgets::durations::short4, owner, 1.0))
{
    QObject::connect(controller_, &widgets::AnimationController::valueChanged, owner, [owner] { owner->update(); });
}

QColor EasedColor::value(QColor target)
{
    // The first target is taken over at once, so a widget appears in its theme colour instead of
    // fading in from an invalid one.
    if (!to_.isValid()) {
        from_ = to_ = target;
        return target;
    }
    if (target != to_) {
        // The colour on screen right now becomes the new start, so a target that changes halfway
        // does not make the colour jump. This has to be read before reset(), which moves the
        // controller's value, and before to_ is overwritten.
        from_ = mix(from_, to_, controller_->value());
        to_ = target;
        controller_->reset();
        controller_->forward();
    }
    return mix(from_, to_, controller_->value());
}

// ---- confirm button ----

GradientConfirmButton::GradientConfirmButton(const l10n::Text& text, QWidget* parent)
    : QAbstractButton(parent), spinner_(new widgets::CircularProgress({24, 2.5, Qt::white}, this)), start_(this),
      end_(this)
{
    widgets::setText(this, text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(56 + 18);
    spinner_->hide();
}

void GradientConfirmButton::setBusy(bool busy)
{
    busy_ = busy;
    // A disabled button emits no clicked signal, so a second click cannot submit again while the
    // first is running.
    setEnabled(!busy);
    spinner_->setVisible(busy);
    update();
}

void GradientConfirmButton::resizeEvent(QResizeEvent*)
{
    // Centred in the 56 high box, not in the full height, which includes the room for the shadow.
    // At a width of 240 the spinner sits at 108, 16.
    spinner_->setGeometry((width() - 24) / 2, (56 - 24) / 2, 24, 24);
}

void GradientConfirmButton::paintEvent(QPaintEvent*)
{
    const Theme& t = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box takes the top 56; the shadow (6 down, blur 12) the room below.
    const QRectF box(0, 0, width(), 56);
    // Both ends follow the same primary colour, each with its own easing, so a theme change moves
    // the whole gradient together. The shadow uses the eased start colour and keeps in step with
    // it.
    const QColor a = start_.value(t.colors.primary), b = end_.value(gradientEndColor(t.colors.primary));
    widgets::paintShadow(p, box.translated(0, 6), 16, 12, withAlpha(a, 0.3));
    QPainterPath path;
    path.addRoundedRect(box, 16, 16);
    QLinearGradient gradient(box.topLeft(), box.topRight());
    gradient.setColorAt(0, a);
    gradient.setColorAt(1, b);
    p.fillPath(path, gradient);
    if (underMouse() && !busy_)
        p.fillPath(path, withAlpha(Qt::white, isDown() ? 0.12 : 0.08));
    // While busy the middle of the box is left free for the spinner, a child widget drawn over
    // this one.
    if (busy_)
        return;
    QFont font = t.text.titleMedium.withWeight(QFont::Bold).font();
    p.setFont(font);
    p.setPen(Qt::white);
    const int textW = QFontMetrics(font).horizontalAdvance(text());
    // Icon, gap and text are centred as one group. With a width of 240 and a text 100 wide the
    // group takes 132, so the icon starts at 54 and the text at 86, which is the 32 added below.
    const double x = (width() - (24 + 8 + textW)) / 2.0;
    widgets::paintIcon(p, passwordIcon::confirm, QRectF(x, (56 - 24) / 2.0, 24, 24), Qt::white);
    p.drawText(QRectF(x + 32, 0, textW + 2, 56), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- page ----

ChangePasswordHooks ChangePasswordPage::standardHooks()
{
    ChangePasswordHooks hooks;
    // The profiles are read when the hook is called, not when the page opens, and only their ids
    // are copied out, so the returned list does not change as profiles are deleted.
    hooks.profileIds = [] {
        std::vector<std::int64_t> ids;
        for (const core::Profile& profile : storage::globalState().container->read(storage::profilesProvider))
            ids.push_back(profile.id);
        return ids;
    };
    hooks.deleteProfile = [](std::int64_t id) { return window::appController().deleteProfile(id); };
    hooks.updateTray = [] { base::detach(window::appController().updateTray(), "updateTray"); };
    hooks.openRoot = [] {
        widgets::Navigator* root = widgets::Navigator::root();
        if (!root)
            return;
        // Covers an exception thrown while the navigation is being started, which is logged
        // instead of reaching the caller of the hook. Without a root navigator the hook does
        // nothing.
        try {
            base::detach(root->pushNamedAndRemoveUntil(QStringLiteral("/")), "login");
        } catch (const std::exception& e) {
            base::appLog(QStringLiteral("cannot open the login page: %1").arg(QString::fromUtf8(e.what())),
                         base::LogLevel::error);
        }
    };
    return hooks;
}

ChangePasswordPage::ChangePasswordPage(QWidget* parent) : ChangePasswordPage(widgets::SheetType::page, parent) {}

// standardHooks() leaves isMounted and showSnackBar empty because they depend on the page
// instance; the constructor below fills them in through withPageHooks().
ChangePasswordPage::ChangePasswordPage(widgets::SheetType type, QWidget* parent)
    : ChangePasswordPage(&initPanelApiService(), standardHooks(), type, parent)
{
}

ChangePasswordPage::ChangePasswordPage(PanelApiService* panel, ChangePasswordHooks hooks, widgets::SheetType type,
                                       QWidget* parent)
    : QWidget(parent)
{
    const l10n::LocalizedMessages m;
    // The state comes first because the connections made in buildBody() and the sync() at the end
    // use it.
    state_ = new ChangePasswordPageState(panel, withPageHooks(std::move(hooks)), this);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(buildBody());

    sheet_ = new widgets::SheetProps(type, scroll, m.changePassword(), {}, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(sheet_);
    connect(state_, &ChangePasswordPageState::changed, this, [this] { sync(); });
    restyle();
    // The changed signal reports later changes only, so the starting state is applied by hand.
    // Both calls need the widgets from buildBody() to exist.
    sync();
}

ChangePasswordHooks ChangePasswordPage::withPageHooks(ChangePasswordHooks hooks)
{
    // A submit can still be under way when the page is destroyed. The QPointer turns null then, so
    // the hooks report the page as gone or stay silent, where a captured this would dangle. Hooks
    // the caller has set are kept.
    QPointer<ChangePasswordPage> self(this);
    if (!hooks.isMounted)
        hooks.isMounted = [self] { return !self.isNull(); };
    if (!hooks.showSnackBar) {
        hooks.showSnackBar = [self](const QString& text, std::chrono::milliseconds duration) {
            // On the window's navigator: the message outlives the page.
            if (widgets::Navigator* root = self ? widgets::Navigator::rootOf(self) : nullptr)
                widgets::showSnackBar(root, text, duration);
        };
    }
    return hooks;
}

// The scrolled body: the heading, the three password fields and the confirm button.
QWidget* ChangePasswordPage::buildBody()
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("changePasswordBody"));
    // The object name limits the rule to this widget; without a selector the transparent
    // background would also be inherited by the fields and buttons inside.
    body->setStyleSheet(QStringLiteral("#changePasswordBody { background: transparent; }"));
    body->setAutoFillBackground(false);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(24, 32, 24, 32);
    v->setSpacing(0);
    addHeading(body, v);
    v->addSpacing(32);
    addPasswordFields(body, v);
    v->addSpacing(32);
    addConfirmButton(body, v);
    v->addStretch(1);
    return body;
}

// The header icon, the title and the line under it.
void ChangePasswordPage::addHeading(QWidget* body, QVBoxLayout* v)
{
    const l10n::LocalizedMessages m;
    // The alignment keeps the icon at its size hint. Without it the layout would stretch it to the
    // full width and the circle would become an ellipse.
    v->addWidget(new HeaderIcon(body), 0, Qt::AlignHCenter);
    v->addSpacing(24);
    title_ = plainLabel(m.changePassword(), body);
    v->addWidget(title_);
    v->addSpacing(8);
    line_ = plainLabel(m.pleaseInputCurrentAndNewPassword(), body);
    v->addWidget(line_);
}

// The current, new and repeated password, each in its box with its eye; the
// last one submits on Return.
void ChangePasswordPage::addPasswordFields(QWidget* body, QVBoxLayout* v)
{
    const l10n::LocalizedMessages m;
    const struct {
        l10n::Text label, hint;
        core::IconCode icon;
    } specs[] = {
        {m.currentPassword(), m.pleaseInputCurrentPassword(), passwordIcon::current},
        {m.newPassword(), m.pleaseInputNewPassword(), passwordIcon::fresh},
        {m.confirmNewPassword(), m.inputNewPasswordAgain(), passwordIcon::repeat},
    };
    widgets::TextFieldStyle style;
    style.radius = 16;
    style.horizontalPadding = 20;
    style.outlined = false;
    // The index is the shared key of the page: 0 is the current password, 1 the new one, 2 the
    // repeated one. The specs, fields_, eyes_, toggleObscure() and the arrays in sync() all rely
    // on this order.
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            v->addSpacing(16);
        auto* field = new widgets::TextField(nullptr, style);
        field->setLabel(specs[i].label);
        field->setHint(specs[i].hint);
        field->setLeadingIcon(specs[i].icon);
        field->lineEdit()->setEchoMode(QLineEdit::Password);
        auto* eye = new widgets::IconButton(passwordIcon::hidden, widgets::IconButtonStyle::standard());
        field->setTrailingWidget(eye);
        // The click changes only the state; the echo mode and the eye's icon follow in sync(). The
        // index is captured by value, as the loop variable is gone by the time the lambda runs.
        connect(eye, &QAbstractButton::clicked, this, [this, i] { state_->toggleObscure(i); });
        connect(field, &widgets::TextField::textChanged, this, [this, i](const QString& text) {
            if (i == 0)
                state_->setOldPassword(text);
            else if (i == 1)
                state_->setNewPassword(text);
            else
                state_->setConfirmPassword(text);
        });
        fields_[i] = field;
        eyes_[i] = eye;
        v->addWidget(new FieldBox(field, body));
    }
    connect(fields_[2]->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { base::detach(state_->submitChangePassword(), "submitChangePassword"); });
}

// The gradient confirm button.
void ChangePasswordPage::addConfirmButton(QWidget* body, QVBoxLayout* v)
{
    confirm_ = new GradientConfirmButton(l10n::LocalizedMessages().confirmModify(), body);
    connect(confirm_, &QAbstractButton::clicked, this,
            [this] { base::detach(state_->submitChangePassword(), "submitChangePassword"); });
    v->addWidget(confirm_);
}

void ChangePasswordPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // title_ is null until buildBody() has run, and a palette change arriving before that would
    // make restyle() use widgets that do not exist yet. The constructor calls restyle() itself
    // once they do.
    if (event->type() == QEvent::PaletteChange && title_)
        restyle();
}

void ChangePasswordPage::restyle()
{
    const Theme& t = Theme::of(this);
    paintWith(title_, t.text.headlineSmall.withWeight(QFont::Bold).font(), t.colors.onSurface);
    paintWith(line_, t.text.bodyMedium.font(), t.colors.onSurfaceVariant);
    auto eyeStyle = widgets::IconButtonStyle::standard();
    eyeStyle.foreground = t.colors.primary;
    for (widgets::IconButton* eye : eyes_)
        eye->setIconButtonStyle(eyeStyle);
}

ChangePasswordPage::~ChangePasswordPage()
{
    // Runs while the child widgets still exist, since QWidget's destructor deletes them only after
    // this body has finished.
    state_->dispose();
}

// Brings the widgets in line with the state and can be repeated at will. The typed text is
// deliberately absent: it flows only from the fields to the state, so a sync during typing does
// not touch the text or the cursor.
void ChangePasswordPage::sync()
{
    const ChangePasswordFields& f = state_->fields();
    const bool obscure[3] = {f.obscureOldPassword, f.obscureNewPassword, f.obscureConfirmPassword};
    const std::optional<l10n::Text> errors[3] = {f.errors.oldPassword, f.errors.newPassword, f.errors.confirmPassword};
    for (int i = 0; i < 3; ++i) {
        fields_[i]->lineEdit()->setEchoMode(obscure[i] ? QLineEdit::Password : QLineEdit::Normal);
        eyes_[i]->setIconCode(obscure[i] ? passwordIcon::hidden : passwordIcon::shown);
        fields_[i]->setError(errors[i]);
    }
    confirm_->setBusy(f.isSubmitting);
}

}  // namespace corvanta::account
