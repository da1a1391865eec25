// The page's construction, its hooks, the corner controls and the retry
// area, and how its fields, styles and overlays follow the state. The
// column is built in login_page_column.cpp, the menus and dialogs are in
// login_page_menus.cpp, the painted pieces in login_page_parts.cpp.

#include "account/login_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>

#include "account/auth_page_frame.h"
#include "account/login_page_parts.h"
#include "account/more_links_page.h"
#include "account/panel_host_resolver.h"
#include "account/register_page.h"
#include "base/coro.h"
#include "base/log.h"
#include "l10n/localized_messages.h"
#include "l10n/message_lookup.h"
#include "storage/config_providers.h"
#include "widgets/button.h"
#include "widgets/check_box.h"
#include "widgets/icon_button.h"
#include "widgets/locale_texts.h"
#include "widgets/navigator.h"
#include "widgets/page_scaffold.h"
#include "widgets/progress.h"
#include "widgets/sheet_props.h"
#include "widgets/text_field.h"
#include "widgets/theme.h"
#include "window/message_host.h"
#include "window/page_registry.h"

namespace corvanta::account {

using widgets::Theme;
using widgets::withAlpha;

namespace {

// The corner buttons and the retry area sit this far in from the right edge
// and from the top and bottom; the narrow column keeps the clearance from them.
constexpr int overlayInsetX = 44;
constexpr int overlayInsetY = 16;
constexpr int overlayClearance = 8;

}  // namespace

LoginPage::LoginPage(QWidget* parent) : LoginPage(LoginEnvironment::standard(), true, parent) {}

// The order matters. The state comes first because sync reads its fields; the column and the
// corner come next because restyle and sync use their widgets without null checks. The signals are
// connected only then, so no handler meets a half-built page, and retranslate gives the first
// texts, styles and placement by running restyle and sync itself.
LoginPage::LoginPage(LoginEnvironment environment, bool start, QWidget* parent) : QWidget(parent)
{
    state_ = new LoginPageState(std::move(environment), makeHooks(), this);
    frame_ = new AuthPageFrame(this);
    frame_->setContent(buildColumn());
    buildCorner();
    connect(frame_, &AuthPageFrame::layoutChanged, this, [this](bool wide) { restyle(wide); });
    connect(state_, &LoginPageState::changed, this, [this] { sync(); });
    // A language picked from the corner menu loads while the page is shown.
    widgets::onLocaleChange(this, [this] { retranslate(); });
    retranslate();
    // Comes last, so whatever the start changes in the state lands on finished widgets. The
    // constructor does not wait for it to end.
    if (start)
        base::detach(state_->initLoginPage(), "initLoginPage");
}

LoginPage::~LoginPage()
{
    // The state is a child object, which Qt deletes only after this body has run; disposing it
    // here happens while the page and its widgets are still whole.
    state_->dispose();
}

// The hooks hold a guarded pointer instead of a bare this, because the state's asynchronous work
// can call them after the page is gone. Each one therefore tests self before it touches the page.
LoginPageHooks LoginPage::makeHooks()
{
    QPointer<LoginPage> self(this);
    // Shared by isMounted and replaceWithHome: once the move to the home page begins, the page
    // counts as unmounted although the widget still exists.
    auto leaving = std::make_shared<bool>(false);
    LoginPageHooks hooks;
    hooks.isMounted = [self, leaving] { return self && !*leaving; };
    hooks.replaceWithHome = [self, leaving] {
        widgets::Navigator* nav = self ? widgets::Navigator::of(self) : nullptr;
        if (!nav)
            return;
        *leaving = true;
        // The flag is raised before the push so that isMounted is already false while the push
        // runs. If an exception comes out here the page stays, so the flag goes back and the state
        // may use the page again.
        try {
            base::detach(nav->pushReplacementNamed(QStringLiteral("/home")), "home");
        } catch (const std::exception& e) {
            *leaving = false;
            base::appLog(QStringLiteral("cannot open the home page: %1").arg(QString::fromUtf8(e.what())),
                         base::LogLevel::error);
        }
    };
    // Once the page is gone (the offline start replaced it), through the
    // window's navigator.
    hooks.showMessage = [self](const QString& text) {
        if (self)
            window::showCommonMessage(self, text);
        else
            window::showGlobalMessage(text);
    };
    hooks.openCustomerServicePage = [self](const CustomerServiceTarget& target) {
        const CustomerServiceOpener& opener = customerServiceOpener();
        if (!self || !opener)
            return;
        // The builder copies the opener and the target, so it depends neither on the reference
        // above nor on the caller's target when the sheet calls it.
        auto builder = [opener, target](widgets::SheetType) -> QWidget* {
            widgets::PageScaffoldOptions options;
            options.title = l10n::LocalizedMessages().onlineCustomerService();
            options.body = opener(target);
            return new widgets::PageScaffold(std::move(options));
        };
        base::detach(widgets::openAdaptivePage(self, builder, 450), "customer service");
    };
    return hooks;
}

// Builds the three corner boxes and the retry area once. Text, visibility and position are left to
// retranslate, sync and placeOverlays; the white foregrounds given here are starting values that
// styleCorner replaces.
void LoginPage::buildCorner()
{
    auto white = widgets::IconButtonStyle::standard();
    white.foreground = Qt::white;
    corner_ = new QWidget(this);
    auto* row = new QHBoxLayout(corner_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(25 - 12);

    auto* language = new QWidget;
    auto* lrow = new QHBoxLayout(language);
    lrow->setContentsMargins(8, 0, 8, 0);
    lrow->setSpacing(4);
    auto* translate = new widgets::IconButton(loginIcon::translate, white);
    translateButton_ = translate;
    // The label must stay a direct child of this row: fitLanguageBox reaches the row through the
    // label's parentWidget.
    languageName_ = authTextLabel(language);
    languageName_->setWordWrap(false);
    setLoginLabelStyle(languageName_, Theme::of(this).text.labelLarge, Qt::white);
    lrow->addWidget(translate);
    lrow->addWidget(languageName_);
    connect(translate, &QAbstractButton::clicked, this, [this] { openLanguageMenu(); });
    languageBox_ = new GlassBox(language, corner_);
    row->addWidget(languageBox_);

    auto* theme = new widgets::IconButton(loginIcon::palette, white);
    themeButton_ = theme;
    auto* dot = new ModeDot(theme);
    // sync finds the dot by this name, as no field keeps it; with another name the dot would no
    // longer follow the theme mode.
    dot->setObjectName(QStringLiteral("modeDot"));
    dot->move(26, 26);
    connect(theme, &QAbstractButton::clicked, this, [this] { openThemeMenu(); });
    themeBox_ = new GlassBox(theme, corner_);
    row->addWidget(themeBox_);

    auto* service = new widgets::IconButton(loginIcon::support, white);
    serviceButton_ = service;
    connect(service, &QAbstractButton::clicked, this,
            [this] { base::detach(state_->openCustomerService(), "openCustomerService"); });
    serviceBox_ = new GlassBox(service, corner_);
    row->addWidget(serviceBox_);

    retryArea_ = new QWidget(this);
    // The pill goes beside the button so the column keeps more height.
    auto* col = new QHBoxLayout(retryArea_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    pillText_ = authTextLabel(retryArea_);
    pillText_->setWordWrap(false);
    setLoginLabelStyle(pillText_, Theme::of(this).text.labelMedium.withWeight(QFont::Medium), Qt::white);
    pill_ = new RetryPill(pillText_, retryArea_);
    col->addWidget(pill_, 0, Qt::AlignVCenter);
    auto* buttonRow = new QWidget;
    auto* brow = new QHBoxLayout(buttonRow);
    brow->setContentsMargins(0, 0, 0, 0);
    // The button and the spinner share one place in the row: sync shows the spinner while the
    // configuration loads and the button otherwise.
    retryButton_ = new widgets::IconButton(loginIcon::refresh, white);
    retrySpinner_ = new widgets::CircularProgress({20, 2, Qt::white});
    brow->addWidget(retryButton_);
    brow->addWidget(retrySpinner_);
    connect(retryButton_, &QAbstractButton::clicked, this, [this] { base::detach(state_->retryConfigNow(), "retry"); });
    retryBox_ = new GlassBox(buttonRow, retryArea_, withAlpha(Theme::of(this).colors.primary, 0.8));
    col->addWidget(retryBox_, 0, Qt::AlignVCenter);
}

// Sets every text that depends on the language, both at construction and after a language change.
// The column builds its links, boxes and sign-in button with empty texts, so they stay blank until
// this has run.
void LoginPage::retranslate()
{
    const l10n::LocalizedMessages m;
    title_->setText(m.login());
    subtitle_->setText(m.welcomeBackPleaseLoginYourAccount());
    emailLabel_->setText(m.email());
    passwordLabel_->setText(m.password());
    email_->setHint(m.pleaseInputYourEmail());
    password_->setHint(m.pleaseInputPassword());
    remember_->setText(m.rememberMe());
    autoLogin_->setText(m.autoLogin());
    loginButton_->setText(m.login());
    registerLink_->setText(m.registerAccount());
    resetLink_->setText(m.forgotPassword());
    translateButton_->setToolTip(m.language());
    themeButton_->setToolTip(m.themeMode());
    serviceButton_->setToolTip(m.onlineCustomerService());
    // The floating field labels, the waiting text and the tool tips follow.
    restyle(frame_->isWide());
    sync();
}

// Applies what differs between the wide and narrow layouts, and the theme's colours. It runs when
// the frame reports a layout change and after each retranslate; it ends with placeOverlays because
// new fonts change the measured sizes.
void LoginPage::restyle(bool wide)
{
    const Theme& t = Theme::of(this);
    setLoginLabelStyle(title_, (wide ? t.text.headlineLarge : t.text.headlineMedium).withWeight(QFont::Bold), t.colors.primary);
    setLoginLabelStyle(subtitle_, wide ? t.text.bodyLarge : t.text.bodyMedium, QColor(0x75, 0x75, 0x75));
    // The indexes follow the order of the addColumnGap calls: 0 is below the title, 1 below the
    // subtitle, 4 and 6 below the field labels, 5 below the e-mail field and 8 below the two
    // boxes. A gap added or removed in the column shifts all later ones, here and in sync.
    gaps_[0]->setFixedHeight(wide ? 8 : 6);
    gaps_[1]->setFixedHeight(wide ? 24 : 12);
    emailLabel_->setVisible(wide);
    passwordLabel_->setVisible(wide);
    // Hidden together with their labels, or the narrow form would keep 6 empty pixels above each
    // field.
    gaps_[4]->setVisible(wide);
    gaps_[6]->setVisible(wide);
    gaps_[5]->setFixedHeight(wide ? 16 : 14);
    gaps_[8]->setFixedHeight(wide ? 24 : 12);
    const l10n::LocalizedMessages m;
    // The narrow form floats the texts as the fields' labels instead.
    email_->setLabel(wide ? QString() : m.email());
    password_->setLabel(wide ? QString() : m.password());
    for (QLabel* label : {emailLabel_, passwordLabel_})
        setLoginLabelStyle(label, t.text.titleMedium, t.colors.onSurface);
    for (auto* box : {remember_, autoLogin_}) {
        widgets::CheckBoxStyle style;
        style.labelColor = t.dark() ? QColor(0xBD, 0xBD, 0xBD) : QColor(0x42, 0x42, 0x42);
        box->setCheckBoxStyle(style);
    }
    // The field is a plain QWidget pointer, so the cast relies on buildCorner having put a
    // GlassBox there; the same holds for the three boxes in styleCorner.
    static_cast<GlassBox*>(retryBox_)->setFill(withAlpha(t.colors.primary, 0.8));
    styleCorner(wide);
    placeOverlays();
}

// Called from restyle and from sync, so the colours follow a layout change as well as a theme
// picked while the layout stays the same. In the wide layout the corner takes the theme's text
// colour, in the narrow one white.
void LoginPage::styleCorner(bool wide)
{
    const Theme& t = Theme::of(this);
    const QColor foreground = wide ? t.colors.onSurface : QColor(Qt::white);
    for (QWidget* box : {languageBox_, themeBox_, serviceBox_})
        static_cast<GlassBox*>(box)->setOnPanel(wide);
    auto style = widgets::IconButtonStyle::standard();
    style.foreground = foreground;
    for (auto* button : corner_->findChildren<widgets::IconButton*>())
        button->setIconButtonStyle(style);
    setLoginLabelStyle(languageName_, t.text.labelLarge, foreground);
    // The retry area sits on the primary colour, which the dark scheme makes
    // light: white there all but vanishes, its on-primary colour does not.
    const QColor onFill = t.dark() && t.colors.onPrimary.isValid() ? t.colors.onPrimary : QColor(Qt::white);
    setLoginLabelStyle(pillText_, t.text.labelMedium.withWeight(QFont::Medium), onFill);
    // Looked up by type because retrySpinner_ is kept as a plain QWidget, which has no setColor.
    for (auto* spinner : retryArea_->findChildren<widgets::CircularProgress*>())
        spinner->setColor(onFill);
    auto retryStyle = widgets::IconButtonStyle::standard();
    retryStyle.foreground = onFill;
    retryButton_->setIconButtonStyle(retryStyle);
}

// Copies the whole state into the widgets, whatever changed, so it must give the same result when
// run repeatedly. User input goes the other way, through the setters connected in the column.
void LoginPage::sync()
{
    const LoginFields& f = state_->fields();
    const l10n::LocalizedMessages m;
    // Typing reaches the state through textChanged, and the state's changed signal leads back
    // here. Writing only on a difference leaves the field being typed in alone, with its caret
    // where it was.
    if (email_->text() != f.email)
        email_->setText(f.email);
    if (password_->text() != f.password)
        password_->setText(f.password);
    email_->setError(f.emailError);
    password_->setError(f.passwordError);
    email_->setEnabled(!f.isAutoLoggingIn);
    password_->setEnabled(!f.isAutoLoggingIn);
    password_->lineEdit()->setEchoMode(f.obscurePassword ? QLineEdit::Password : QLineEdit::Normal);
    eye_->setIconCode(f.obscurePassword ? loginIcon::masked : loginIcon::shown);
    remember_->setChecked(f.rememberAccountChecked);
    autoLogin_->setChecked(f.autoLoginChecked);

    // The first match wins: a sign-in under way shows busy even if the configuration is loading
    // too. A reload with configReady already true falls through to normal, so a background refresh
    // does not make the button wait.
    if (f.isSubmitting || f.isAutoLoggingIn)
        loginButton_->setMode(AuthMainButton::Mode::busy);
    else if (f.isLoadingConfig && !f.configReady)
        loginButton_->setMode(AuthMainButton::Mode::waiting, m.loadingConfig());
    else
        loginButton_->setMode(AuthMainButton::Mode::normal);

    const bool showError = f.errorMessage.has_value();
    const std::optional<QString>& code = state_->environment().resolver->errorCode();
    // An empty optional equals neither string, so an error without a code gets otherError.
    const core::IconCode errorIcon = code == QStringLiteral("CONFIG_ERROR")     ? loginIcon::configError
                                     : code == QStringLiteral("API_HOST_ERROR") ? loginIcon::hostError
                                                                                 : loginIcon::otherError;
    if (showError)
        errorBox_->setError(*f.errorMessage, errorIcon);
    // The gap below the box goes with it. Without an error, gaps 2 and 3 are both hidden, and only
    // gap 1 separates the subtitle from the fields: 24 pixels when wide, 12 when narrow.
    errorBox_->setVisible(showError);
    gaps_[2]->setVisible(showError);
    offlineButton_->setVisible(showError && f.offlineAvailable);
    gaps_[3]->setVisible(showError && f.offlineAvailable);
    offlineButton_->setEnabled(!f.isSubmitting);

    // Needs both a value from the state and a registered opener; with either missing, a click
    // would have nothing to open.
    serviceBox_->setVisible(state_->customerServiceValue().has_value() && customerServiceOpener() != nullptr);

    // An environment without a container gives no locale and the system theme mode, which hides
    // the language name and the mode dot.
    const std::optional<QString> locale =
        state_->environment().container ? state_->environment().container->read(storage::appSettingProvider).locale
                                        : std::nullopt;
    languageName_->setText(locale ? l10n::localizedText(*locale) : QString());
    languageName_->setVisible(locale.has_value());
    const core::ThemeMode mode = state_->environment().container
                                     ? state_->environment().container->read(storage::themeSettingProvider).themeMode
                                     : core::ThemeMode::system;
    if (auto* dot = themeBox_->findChild<ModeDot*>(QStringLiteral("modeDot"))) {
        dot->setVisible(mode != core::ThemeMode::system);
        // QColor ignores the alpha bits of a plain number, so these six-digit values come out
        // opaque.
        dot->setColor(mode == core::ThemeMode::light ? QColor(0xFFC107) : QColor(0x3F51B5));
    }

    // The theme may have just changed from the menu.
    styleCorner(frame_->isWide());
    retryArea_->setVisible(f.showConfigRetry);
    const QString countdown = state_->retryCountdownText();
    // An empty countdown text means there is nothing to count, and the pill disappears while the
    // button beside it can stay.
    pill_->setVisible(!countdown.isEmpty());
    pillText_->setText(countdown);
    retryButton_->setVisible(!f.isLoadingConfig);
    retrySpinner_->setVisible(f.isLoadingConfig);
    retryButton_->setEnabled(!f.isLoadingConfig);
    retryButton_->setToolTip(f.isAutoRetrying ? m.cancelAutoRetryAndRetryNow() : m.tryAgainGetConfig());
    // Texts and visibility have changed above, and with them the sizes of the corner and the retry
    // area, so they are measured again last.
    placeOverlays();
}

void LoginPage::placeOverlays()
{
    // Null until buildCorner has run. A call before that has nothing to place.
    if (!corner_)
        return;
    frame_->setGeometry(rect());
    fitLanguageBox();
    // The layout is activated before adjustSize so that pending changes count at once; otherwise
    // the move below would use an old width and the right edge would be off.
    corner_->layout()->activate();
    corner_->adjustSize();
    // The widget is moved outward by glassShadowRoom. With a page 1000 wide and a corner 300 wide,
    // x is 1000 - 44 - 300 = 656 plus that room, and y is 16 less it.
    corner_->move(width() - overlayInsetX - corner_->width() + glassShadowRoom, overlayInsetY - glassShadowRoom);
    corner_->raise();
    // Inner before outer: the retry area's own layout takes the pill's size from here.
    pill_->layout()->activate();
    pill_->adjustSize();
    retryArea_->layout()->activate();
    retryArea_->adjustSize();
    retryArea_->move(width() - overlayInsetX - retryArea_->width() + glassShadowRoom,
                     height() - overlayInsetY - retryArea_->height() + glassShadowRoom);
    retryArea_->raise();
    // Both layouts keep the column clear of the corner, so scrolled content
    // never passes under its buttons; the bottom band only while retrying.
    const int top = corner_->geometry().bottom() + 1 + overlayClearance;
    // isHidden asks about the area's own flag, not whether the page is on screen, so the band is
    // already right when this runs before the page is first shown.
    const int bottom = retryArea_->isHidden() ? 0 : height() - retryArea_->y() + overlayClearance;
    frame_->setNarrowClearance(top, bottom);
    frame_->setWideClearance(top, bottom);
}

void LoginPage::fitLanguageBox()
{
    // The name's text and font change while the page may be hidden, and the
    // nested boxes would hear of it only on later turns of the loop: the
    // corner would be measured with the old name and cut the new one.
    languageName_->setFixedWidth(languageName_->sizeHint().width());
    // From the inside out: the row around the name drops its cached size first, then the glass box
    // around the row. placeOverlays calls this before it measures the corner.
    QWidget* row = languageName_->parentWidget();
    row->layout()->invalidate();
    row->updateGeometry();
    languageBox_->layout()->invalidate();
    languageBox_->updateGeometry();
}

void LoginPage::resizeEvent(QResizeEvent*)
{
    placeOverlays();
}

void registerAccountPages()
{
    // Both routes build a new LoginPage each time they are opened. The password and more-links
    // pages are registered from here too, so one call covers them all.
    for (const QString& route : {QStringLiteral("/"), QStringLiteral("/login")})
        window::registerRoutePage(route, [](QWidget* parent) -> QWidget* { return new LoginPage(parent); });
    registerPasswordPages();
    registerMoreLinksPage();
}

}  // namespace corvanta::account
