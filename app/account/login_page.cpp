#include "account/login_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "account/auth_page_frame.h"
#include "account/more_links_page.h"
#include "account/panel_host_resolver.h"
#include "account/register_page.h"
#include "base/coro.h"
#include "base/enum_traits.h"
#include "base/log.h"
#include "l10n/locale_notifier.h"
#include "l10n/localized_messages.h"
#include "l10n/message_lookup.h"
#include "storage/config_providers.h"
#include "widgets/button.h"
#include "widgets/check_box.h"
#include "widgets/dialogs.h"
#include "widgets/icon_button.h"
#include "widgets/icons.h"
#include "widgets/navigator.h"
#include "widgets/page_scaffold.h"
#include "widgets/popup_menu.h"
#include "widgets/progress.h"
#include "widgets/shadow.h"
#include "widgets/sheet_props.h"
#include "widgets/switch.h"
#include "widgets/text_field.h"
#include "widgets/theme.h"
#include "window/message_host.h"
#include "window/page_registry.h"

namespace corvanta::account {

using widgets::Theme;
using widgets::withAlpha;

namespace {

namespace loginIcon {
constexpr core::IconCode email = 0xF018, lock = 0xE3B1, shown = 0xE6BD, masked = 0xE6BE, login = 0xE3AF,
                         refresh = 0xE514, palette = 0xE46B, translate = 0xE6F2, support = 0xE621,
                         configError = 0xE16F, hostError = 0xEFD4, otherError = 0xE238, registerAccount = 0xE492,
                         resetPassword = 0xF0536, offline = 0xE6EB;
}

const QStringList supportedLocales = {QStringLiteral("en"),    QStringLiteral("ja"),    QStringLiteral("ko"),
                                      QStringLiteral("ru"),    QStringLiteral("vi"),    QStringLiteral("zh_CN"),
                                      QStringLiteral("zh_TW")};

// The glass boxes carry this much shadow room around their fill.
constexpr int glassShadowRoom = 6;
// The corner buttons and the retry area sit this far in from the right edge
// and from the top and bottom; the narrow column keeps the clearance from them.
constexpr int overlayInsetX = 44;
constexpr int overlayInsetY = 16;
constexpr int overlayClearance = 8;

// A rounded box of white at 20 % with a soft shadow around one control; over
// the wide layout's solid panel, white glass all but vanishes, so there it
// takes the theme's raised container instead.
class GlassBox : public QWidget {
public:
    GlassBox(QWidget* child, QWidget* parent, QColor fill = withAlpha(Qt::white, 0.2))
        : QWidget(parent), fill_(fill)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(glassShadowRoom, glassShadowRoom, glassShadowRoom, glassShadowRoom);
        layout->addWidget(child);
    }
    void setFill(QColor fill)
    {
        fill_ = fill;
        update();
    }
    void setOnPanel(bool onPanel)
    {
        onPanel_ = onPanel;
        update();
    }
    bool onPanel() const { return onPanel_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int inset = glassShadowRoom - 2;
        const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        widgets::paintShadow(p, box.translated(0, 2), 12, 4, withAlpha(Qt::black, 0.1));
        QPainterPath path;
        path.addRoundedRect(box, 12, 12);
        QColor fill = fill_;
        if (onPanel_) {
            const Theme& t = Theme::of(this);
            fill = t.colors.surfaceContainerHigh.isValid() ? t.colors.surfaceContainerHigh
                                                           : withAlpha(t.colors.onSurface, 0.08);
        }
        p.fillPath(path, fill);
    }

private:
    QColor fill_;
    bool onPanel_ = false;
};

// The countdown pill: primary at 90 %, a white spinner and the white text.
class RetryPill : public QWidget {
public:
    RetryPill(QLabel* text, QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(8);
        row->addWidget(new widgets::CircularProgress({16, 2, Qt::white}, this));
        row->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        widgets::paintShadow(p, QRectF(rect()).adjusted(2, 2, -2, 0), 12, 4, withAlpha(Qt::black, 0.1));
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(path, withAlpha(Theme::of(this).colors.primary, 0.9));
    }
};

// The theme button's dot: amber for light, indigo for dark.
class ModeDot : public QWidget {
public:
    explicit ModeDot(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(10, 10);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setColor(QColor c)
    {
        color_ = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(color_);
        p.setPen(QPen(Qt::white, 1));
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QColor color_;
};

// A colour circle with the shadow of its colour (the theme-colour item and
// the swatches of the colour dialog).
class ColorCircle : public QAbstractButton {
public:
    ColorCircle(QColor color, int size, QWidget* parent) : QAbstractButton(parent), color_(color)
    {
        setFixedSize(size + 8, size + 8);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = QRectF(rect()).adjusted(4, 2, -4, -6);
        widgets::paintShadow(p, circle.translated(0, 2), circle.width() / 2, 4, withAlpha(color_, 0.4));
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(circle);
    }

private:
    QColor color_;
};

QColor argb(std::int64_t value)
{
    return QColor::fromRgba(static_cast<QRgb>(value));
}

void setLabelStyle(QLabel* label, const widgets::TextStyle& style, QColor color)
{
    label->setFont(style.font());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

}  // namespace

LoginPage::LoginPage(QWidget* parent) : LoginPage(LoginEnvironment::standard(), true, parent) {}

LoginPage::LoginPage(LoginEnvironment environment, bool start, QWidget* parent) : QWidget(parent)
{
    state_ = new LoginPageState(std::move(environment), makeHooks(), this);
    frame_ = new AuthPageFrame(this);
    frame_->setContent(buildColumn());
    buildCorner();
    connect(frame_, &AuthPageFrame::layoutChanged, this, [this](bool wide) { restyle(wide); });
    connect(state_, &LoginPageState::changed, this, [this] { sync(); });
    // A language picked from the corner menu loads while the page is shown.
    connect(&l10n::localeNotifier(), &l10n::LocaleNotifier::localeChanged, this, [this] { retranslate(); });
    retranslate();
    if (start)
        base::detach(state_->initLoginPage(), "initLoginPage");
}

LoginPage::~LoginPage()
{
    state_->dispose();
}

LoginPageHooks LoginPage::makeHooks()
{
    QPointer<LoginPage> self(this);
    auto leaving = std::make_shared<bool>(false);
    LoginPageHooks hooks;
    hooks.isMounted = [self, leaving] { return self && !*leaving; };
    hooks.replaceWithHome = [self, leaving] {
        widgets::Navigator* nav = self ? widgets::Navigator::of(self) : nullptr;
        if (!nav)
            return;
        *leaving = true;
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

QWidget* LoginPage::buildColumn()
{
    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto gap = [&](int h) {
        auto* g = new QWidget(column);
        g->setFixedHeight(h);
        gaps_.push_back(g);
        v->addWidget(g);
    };
    title_ = authTextLabel(column);
    v->addWidget(title_);
    gap(6);
    subtitle_ = authTextLabel(column);
    v->addWidget(subtitle_);
    gap(12);
    errorBox_ = new AuthErrorBox(column);
    v->addWidget(errorBox_);
    gap(16);
    auto offlineStyle = widgets::ButtonStyle::outlined();
    offlineStyle.radius = 12;
    offlineStyle.height = 44;
    offlineButton_ = new widgets::Button(QStringLiteral("使用离线模式"), offlineStyle, column);
    offlineButton_->setIconCode(loginIcon::offline);
    offlineButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(offlineButton_, &QAbstractButton::clicked, this,
            [this] { base::detach(state_->startOfflineMode(), "startOfflineMode"); });
    v->addWidget(offlineButton_);
    gap(16);

    emailLabel_ = authTextLabel(column);
    v->addWidget(emailLabel_);
    gap(6);
    email_ = new widgets::TextField(column, authFieldStyle());
    email_->setLeadingIcon(loginIcon::email);
    email_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    connect(email_, &widgets::TextField::textChanged, this, [this](const QString& t) { state_->setEmail(t); });
    connect(email_->lineEdit(), &QLineEdit::returnPressed, this, [this] { password_->setFocus(); });
    v->addWidget(email_);
    gap(16);
    passwordLabel_ = authTextLabel(column);
    v->addWidget(passwordLabel_);
    gap(6);
    password_ = new widgets::TextField(column, authFieldStyle());
    password_->setLeadingIcon(loginIcon::lock);
    eye_ = new widgets::IconButton(loginIcon::masked, widgets::IconButtonStyle::standard().withIconSize(22));
    password_->setTrailingWidget(eye_);
    connect(eye_, &QAbstractButton::clicked, this, [this] { state_->toggleObscurePassword(); });
    connect(password_, &widgets::TextField::textChanged, this, [this](const QString& t) { state_->setPassword(t); });
    connect(password_->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { base::detach(state_->submitLogin(), "submitLogin"); });
    v->addWidget(password_);
    gap(12);

    auto* boxes = new QWidget(column);
    auto* row = new QHBoxLayout(boxes);
    row->setContentsMargins(0, 0, 0, 0);
    remember_ = new widgets::CheckBox(QString(), boxes);
    autoLogin_ = new widgets::CheckBox(QString(), boxes);
    row->addWidget(remember_, 1);
    row->addWidget(autoLogin_, 1);
    connect(remember_, &QAbstractButton::clicked, this, [this](bool on) { state_->setRememberAccountChecked(on); });
    connect(autoLogin_, &QAbstractButton::clicked, this, [this](bool on) { state_->setAutoLoginChecked(on); });
    v->addWidget(boxes);
    gap(24);
    loginButton_ = new AuthMainButton(QString(), loginIcon::login, column);
    connect(loginButton_, &QAbstractButton::clicked, this, [this] { base::detach(state_->submitLogin(), "submitLogin"); });
    v->addWidget(loginButton_);
    gap(18);

    auto* links = new QWidget(column);
    auto* linkRow = new QHBoxLayout(links);
    linkRow->setContentsMargins(0, 0, 0, 0);
    auto linkStyle = widgets::ButtonStyle::text();
    registerLink_ = new widgets::Button(QString(), linkStyle, links);
    registerLink_->setIconCode(loginIcon::registerAccount);
    resetLink_ = new widgets::Button(QString(), linkStyle, links);
    resetLink_->setIconCode(loginIcon::resetPassword);
    linkRow->addWidget(registerLink_);
    linkRow->addStretch(1);
    linkRow->addWidget(resetLink_);
    for (auto [button, route] : {std::pair{registerLink_, "/register"}, std::pair{resetLink_, "/reset_password"}}) {
        const QString name = QString::fromLatin1(route);
        connect(button, &QAbstractButton::clicked, this, [this, name] {
            widgets::Navigator* nav = widgets::Navigator::of(this);
            if (!nav || !nav->routeNamed(name))
                return;
            base::detach(nav->pushNamed(name), "push");
        });
    }
    v->addWidget(links);
    return column;
}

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
    languageName_ = authTextLabel(language);
    languageName_->setWordWrap(false);
    setLabelStyle(languageName_, Theme::of(this).text.labelLarge, Qt::white);
    lrow->addWidget(translate);
    lrow->addWidget(languageName_);
    connect(translate, &QAbstractButton::clicked, this, [this] { openLanguageMenu(); });
    languageBox_ = new GlassBox(language, corner_);
    row->addWidget(languageBox_);

    auto* theme = new widgets::IconButton(loginIcon::palette, white);
    themeButton_ = theme;
    auto* dot = new ModeDot(theme);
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
    setLabelStyle(pillText_, Theme::of(this).text.labelMedium.withWeight(QFont::Medium), Qt::white);
    pill_ = new RetryPill(pillText_, retryArea_);
    col->addWidget(pill_, 0, Qt::AlignVCenter);
    auto* buttonRow = new QWidget;
    auto* brow = new QHBoxLayout(buttonRow);
    brow->setContentsMargins(0, 0, 0, 0);
    retryButton_ = new widgets::IconButton(loginIcon::refresh, white);
    retrySpinner_ = new widgets::CircularProgress({20, 2, Qt::white});
    brow->addWidget(retryButton_);
    brow->addWidget(retrySpinner_);
    connect(retryButton_, &QAbstractButton::clicked, this, [this] { base::detach(state_->retryConfigNow(), "retry"); });
    retryBox_ = new GlassBox(buttonRow, retryArea_, withAlpha(Theme::of(this).colors.primary, 0.8));
    col->addWidget(retryBox_, 0, Qt::AlignVCenter);
}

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

void LoginPage::restyle(bool wide)
{
    const Theme& t = Theme::of(this);
    setLabelStyle(title_, (wide ? t.text.headlineLarge : t.text.headlineMedium).withWeight(QFont::Bold), t.colors.primary);
    setLabelStyle(subtitle_, wide ? t.text.bodyLarge : t.text.bodyMedium, QColor(0x75, 0x75, 0x75));
    gaps_[0]->setFixedHeight(wide ? 8 : 6);
    gaps_[1]->setFixedHeight(wide ? 24 : 12);
    emailLabel_->setVisible(wide);
    passwordLabel_->setVisible(wide);
    gaps_[4]->setVisible(wide);
    gaps_[6]->setVisible(wide);
    gaps_[5]->setFixedHeight(wide ? 16 : 14);
    gaps_[8]->setFixedHeight(wide ? 24 : 12);
    const l10n::LocalizedMessages m;
    // The narrow form floats the texts as the fields' labels instead.
    email_->setLabel(wide ? QString() : m.email());
    password_->setLabel(wide ? QString() : m.password());
    for (QLabel* label : {emailLabel_, passwordLabel_})
        setLabelStyle(label, t.text.titleMedium, t.colors.onSurface);
    for (auto* box : {remember_, autoLogin_}) {
        widgets::CheckBoxStyle style;
        style.labelColor = t.dark() ? QColor(0xBD, 0xBD, 0xBD) : QColor(0x42, 0x42, 0x42);
        box->setCheckBoxStyle(style);
    }
    static_cast<GlassBox*>(retryBox_)->setFill(withAlpha(t.colors.primary, 0.8));
    styleCorner(wide);
    placeOverlays();
}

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
    setLabelStyle(languageName_, t.text.labelLarge, foreground);
    // The retry area sits on the primary colour, which the dark scheme makes
    // light: white there all but vanishes, its on-primary colour does not.
    const QColor onFill = t.dark() && t.colors.onPrimary.isValid() ? t.colors.onPrimary : QColor(Qt::white);
    setLabelStyle(pillText_, t.text.labelMedium.withWeight(QFont::Medium), onFill);
    for (auto* spinner : retryArea_->findChildren<widgets::CircularProgress*>())
        spinner->setColor(onFill);
    auto retryStyle = widgets::IconButtonStyle::standard();
    retryStyle.foreground = onFill;
    retryButton_->setIconButtonStyle(retryStyle);
}

void LoginPage::sync()
{
    const LoginFields& f = state_->fields();
    const l10n::LocalizedMessages m;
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

    if (f.isSubmitting || f.isAutoLoggingIn)
        loginButton_->setMode(AuthMainButton::Mode::busy);
    else if (f.isLoadingConfig && !f.configReady)
        loginButton_->setMode(AuthMainButton::Mode::waiting, m.loadingConfig());
    else
        loginButton_->setMode(AuthMainButton::Mode::normal);

    const bool showError = f.errorMessage.has_value();
    const std::optional<QString>& code = state_->environment().resolver->errorCode();
    const core::IconCode errorIcon = code == QStringLiteral("CONFIG_ERROR")     ? loginIcon::configError
                                     : code == QStringLiteral("API_HOST_ERROR") ? loginIcon::hostError
                                                                                 : loginIcon::otherError;
    if (showError)
        errorBox_->setError(*f.errorMessage, errorIcon);
    errorBox_->setVisible(showError);
    gaps_[2]->setVisible(showError);
    offlineButton_->setVisible(showError && f.offlineAvailable);
    gaps_[3]->setVisible(showError && f.offlineAvailable);
    offlineButton_->setEnabled(!f.isSubmitting);

    serviceBox_->setVisible(state_->customerServiceValue().has_value() && customerServiceOpener() != nullptr);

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
        dot->setColor(mode == core::ThemeMode::light ? QColor(0xFFC107) : QColor(0x3F51B5));
    }

    // The theme may have just changed from the menu.
    styleCorner(frame_->isWide());
    retryArea_->setVisible(f.showConfigRetry);
    const QString countdown = state_->retryCountdownText();
    pill_->setVisible(!countdown.isEmpty());
    pillText_->setText(countdown);
    retryButton_->setVisible(!f.isLoadingConfig);
    retrySpinner_->setVisible(f.isLoadingConfig);
    retryButton_->setEnabled(!f.isLoadingConfig);
    retryButton_->setToolTip(f.isAutoRetrying ? m.cancelAutoRetryAndRetryNow() : m.tryAgainGetConfig());
    placeOverlays();
}

void LoginPage::placeOverlays()
{
    if (!corner_)
        return;
    frame_->setGeometry(rect());
    corner_->layout()->activate();
    corner_->adjustSize();
    corner_->move(width() - overlayInsetX - corner_->width() + glassShadowRoom, overlayInsetY - glassShadowRoom);
    corner_->raise();
    pill_->layout()->activate();
    pill_->adjustSize();
    retryArea_->layout()->activate();
    retryArea_->adjustSize();
    retryArea_->move(width() - overlayInsetX - retryArea_->width() + glassShadowRoom,
                     height() - overlayInsetY - retryArea_->height() + glassShadowRoom);
    retryArea_->raise();
    // The narrow card is as wide as the window, so it keeps clear of both;
    // the wide panel keeps a band clear at its bottom while retrying.
    const int top = corner_->geometry().bottom() + 1 + overlayClearance;
    const int bottom = retryArea_->isHidden() ? 0 : height() - retryArea_->y() + overlayClearance;
    frame_->setNarrowClearance(top, bottom);
    frame_->setWideClearance(bottom);
}

void LoginPage::resizeEvent(QResizeEvent*)
{
    placeOverlays();
}

// ---- menus ----

void LoginPage::openThemeMenu()
{
    auto container = state_->environment().container;
    if (!container)
        return;
    const l10n::LocalizedMessages m;
    const Theme& t = Theme::of(this);
    const core::ThemeProps props = container->read(storage::themeSettingProvider);
    std::vector<widgets::PopupMenuItem> items;
    const std::pair<core::ThemeMode, QString> modes[] = {
        {core::ThemeMode::system, m.auto_()}, {core::ThemeMode::light, m.light()}, {core::ThemeMode::dark, m.dark()}};
    for (const auto& [mode, label] : modes)
        items.push_back(widgets::PopupMenuItem::text(base::enumNameText(mode), label, props.themeMode == mode));
    items.push_back(widgets::PopupMenuItem::divider());

    auto* pure = new QWidget;
    auto* prow = new QHBoxLayout(pure);
    prow->setContentsMargins(0, 0, 0, 0);
    auto* pureLabel = authTextLabel(pure);
    pureLabel->setText(m.pureBlackMode());
    setLabelStyle(pureLabel, t.text.labelLarge, t.colors.onSurface);
    auto* toggle = new widgets::Switch(pure);
    toggle->setCheckable(true);
    toggle->setChecked(props.pureBlack);
    prow->addWidget(pureLabel, 1);
    prow->addWidget(toggle);
    items.push_back(widgets::PopupMenuItem::custom(QStringLiteral("pureBlack"), pure));
    items.push_back(widgets::PopupMenuItem::divider());

    auto* color = new QWidget;
    auto* crow = new QHBoxLayout(color);
    crow->setContentsMargins(0, 0, 0, 0);
    auto* colorLabel = authTextLabel(color);
    colorLabel->setText(m.themeColor());
    setLabelStyle(colorLabel, t.text.labelLarge, t.colors.onSurface);
    auto* circle = new ColorCircle(t.colors.primary, 24, color);
    circle->setAttribute(Qt::WA_TransparentForMouseEvents);
    crow->addWidget(colorLabel, 1);
    crow->addWidget(circle);
    items.push_back(widgets::PopupMenuItem::custom(QStringLiteral("color"), color));
    items.push_back(widgets::PopupMenuItem::divider());

    auto* scheme = new QWidget;
    scheme->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* scol = new QVBoxLayout(scheme);
    scol->setContentsMargins(0, 4, 0, 4);
    scol->setSpacing(0);
    auto* schemeLabel = authTextLabel(scheme);
    schemeLabel->setText(m.colorSchemes());
    setLabelStyle(schemeLabel, t.text.labelLarge, t.colors.onSurface);
    auto* schemeValue = authTextLabel(scheme);
    schemeValue->setText(l10n::localizedText(base::enumNameText(props.schemeVariant) + QStringLiteral("Scheme")));
    setLabelStyle(schemeValue, t.text.bodySmall, t.colors.onSurfaceVariant);
    scol->addWidget(schemeLabel);
    scol->addWidget(schemeValue);
    items.push_back(widgets::PopupMenuItem::custom(QStringLiteral("schemeVariant"), scheme));

    QPointer<LoginPage> self(this);
    QPointer<widgets::Switch> toggleGuard(toggle);
    widgets::PopupMenuStyle style;
    auto task = widgets::showPopupMenu(themeBox_, std::move(items), style);
    // The switch inside the menu sets the flag to its new value and closes the menu.
    connect(toggle, &QAbstractButton::toggled, this, [self, toggleGuard, container](bool on) {
        container->notifier(storage::themeSettingProvider).updateThemeSettingState([on](core::ThemeProps p) {
            p.pureBlack = on;
            return p;
        });
        if (toggleGuard)
            if (widgets::Route* route = widgets::Route::of(toggleGuard))
                route->close();
        if (self)
            self->sync();
    });
    base::detach([](QCoro::Task<std::optional<QString>> menu, QPointer<LoginPage> page,
                    std::shared_ptr<base::rx::Container> c) -> QCoro::Task<> {
        const std::optional<QString> picked = co_await menu;
        if (!page || !picked)
            co_return;
        auto& theme = c->notifier(storage::themeSettingProvider);
        if (*picked == QStringLiteral("pureBlack")) {
            theme.updateThemeSettingState([](core::ThemeProps p) {
                p.pureBlack = !p.pureBlack;
                return p;
            });
        } else if (*picked == QStringLiteral("color")) {
            page->openColorDialog();
        } else if (*picked == QStringLiteral("schemeVariant")) {
            page->openSchemeDialog();
        } else if (const auto mode = base::enumFromName<core::ThemeMode>(picked->toStdString())) {
            theme.updateThemeSettingState([mode](core::ThemeProps p) {
                p.themeMode = *mode;
                return p;
            });
        }
        page->sync();
    }(std::move(task), self, container), "theme menu");
}

void LoginPage::openColorDialog()
{
    auto container = state_->environment().container;
    const l10n::LocalizedMessages m;
    const core::ThemeProps props = container->read(storage::themeSettingProvider);
    const bool wideWindow = window()->width() > 768;
    const Theme& theme = Theme::of(this);
    auto builder = [props, wideWindow, m, theme]() -> QWidget* {
        auto* dialog = new QWidget;
        auto* col = new QVBoxLayout(dialog);
        col->setContentsMargins(24, 24, 24, 16);
        auto* head = new QHBoxLayout;
        auto* paletteIcon = new widgets::MaterialIcon(loginIcon::palette, 24, dialog);
        auto* title = authTextLabel(dialog);
        title->setText(m.themeColor());
        setLabelStyle(title, theme.text.titleLarge.withWeight(QFont::Bold), theme.colors.onSurface);
        head->addWidget(paletteIcon);
        head->addSpacing(10);
        head->addWidget(title, 1);
        col->addLayout(head);
        auto* desc = authTextLabel(dialog);
        desc->setText(m.themeDesc());
        QFont f = theme.text.bodyMedium.font();
        f.setPixelSize(14);
        desc->setFont(f);
        QPalette pal = desc->palette();
        pal.setColor(QPalette::WindowText, Qt::gray);
        desc->setPalette(pal);
        col->addWidget(desc);
        col->addSpacing(16);
        auto* grid = new QGridLayout;
        grid->setSpacing(12);
        const int columns = wideWindow ? 8 : 4;
        std::vector<std::optional<std::int64_t>> choices{std::nullopt};
        for (std::int64_t c : props.primaryColors)
            choices.push_back(c);
        for (std::size_t i = 0; i < choices.size(); ++i) {
            const QColor shown = choices[i] ? argb(*choices[i]) : QColor(0x19, 0x76, 0xD2);
            auto* swatch = new ColorCircle(shown, 32, dialog);
            QObject::connect(swatch, &QAbstractButton::clicked, swatch, [swatch, i] {
                if (widgets::Route* route = widgets::Route::of(swatch))
                    route->closeWith(static_cast<int>(i));
            });
            grid->addWidget(swatch, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
        }
        auto* gridBox = new QWidget(dialog);
        gridBox->setLayout(grid);
        gridBox->setMaximumSize(wideWindow ? 440 : 280, wideWindow ? 200 : 280);
        col->addWidget(gridBox);
        auto* cancel = new widgets::Button(m.cancel(), widgets::ButtonStyle::text(), dialog);
        QObject::connect(cancel, &QAbstractButton::clicked, cancel, [cancel] {
            if (widgets::Route* route = widgets::Route::of(cancel))
                route->close();
        });
        col->addWidget(cancel, 0, Qt::AlignRight);
        return dialog;
    };
    QPointer<LoginPage> self(this);
    auto task = widgets::showAnimatedDialog<int>(this, builder);
    base::detach([](QCoro::Task<std::optional<int>> dialog, QPointer<LoginPage> page,
                    std::shared_ptr<base::rx::Container> c, std::vector<std::int64_t> colors) -> QCoro::Task<> {
        const std::optional<int> index = co_await dialog;
        if (!page || !index)
            co_return;
        const std::optional<std::int64_t> chosen =
            *index == 0 ? std::nullopt : std::optional<std::int64_t>(colors.at(static_cast<std::size_t>(*index - 1)));
        c->notifier(storage::themeSettingProvider).updateThemeSettingState([chosen](core::ThemeProps p) {
            p.primaryColor = chosen;
            return p;
        });
        page->sync();
    }(std::move(task), self, container, props.primaryColors), "colour dialog");
}

void LoginPage::openSchemeDialog()
{
    auto container = state_->environment().container;
    const core::ThemeProps props = container->read(storage::themeSettingProvider);
    std::vector<core::DynamicSchemeVariant> variants;
    for (const auto& entry : base::EnumTraits<core::DynamicSchemeVariant>::entries)
        variants.push_back(entry.value);
    QPointer<LoginPage> self(this);
    auto task = widgets::showOptionsDialog<core::DynamicSchemeVariant>(
        this, l10n::LocalizedMessages().colorSchemes(), variants, props.schemeVariant,
        [](const core::DynamicSchemeVariant& v) {
            return l10n::localizedText(base::enumNameText(v) + QStringLiteral("Scheme"));
        });
    base::detach([](QCoro::Task<std::optional<core::DynamicSchemeVariant>> dialog, QPointer<LoginPage> page,
                    std::shared_ptr<base::rx::Container> c) -> QCoro::Task<> {
        const std::optional<core::DynamicSchemeVariant> chosen = co_await dialog;
        if (!page || !chosen)
            co_return;
        c->notifier(storage::themeSettingProvider).updateThemeSettingState([chosen](core::ThemeProps p) {
            p.schemeVariant = *chosen;
            return p;
        });
        page->sync();
    }(std::move(task), self, container), "scheme dialog");
}

void LoginPage::openLanguageMenu()
{
    auto container = state_->environment().container;
    if (!container)
        return;
    const l10n::LocalizedMessages m;
    const std::optional<QString> current = container->read(storage::appSettingProvider).locale;
    std::vector<widgets::PopupMenuItem> items;
    items.push_back(widgets::PopupMenuItem::text(QStringLiteral("system"), m.defaultText(), !current));
    for (const QString& locale : supportedLocales)
        items.push_back(widgets::PopupMenuItem::text(locale, l10n::localizedText(locale), current == locale));
    QPointer<LoginPage> self(this);
    auto task = widgets::showPopupMenu(languageBox_, std::move(items));
    base::detach([](QCoro::Task<std::optional<QString>> menu, QPointer<LoginPage> page,
                    std::shared_ptr<base::rx::Container> c) -> QCoro::Task<> {
        const std::optional<QString> picked = co_await menu;
        if (!page || !picked)
            co_return;
        const std::optional<QString> locale =
            *picked == QStringLiteral("system") ? std::nullopt : std::optional<QString>(*picked);
        c->notifier(storage::appSettingProvider).updateAppSettingState([locale](core::AppSettingProps p) {
            p.locale = locale;
            return p;
        });
        page->sync();
    }(std::move(task), self, container), "language menu");
}

void registerAccountPages()
{
    for (const QString& route : {QStringLiteral("/"), QStringLiteral("/login")})
        window::registerRoutePage(route, [](QWidget* parent) -> QWidget* { return new LoginPage(parent); });
    registerPasswordPages();
    registerMoreLinksPage();
}

}  // namespace corvanta::account
