/*
 * Builds the registration page and the password reset page on a common form, and registers the
 * routes of the password pages. The common form, AuthFormPage, lays out headings, fields, buttons
 * and an error box, and rearranges them between a wide and a narrow layout. Each page owns a state
 * object: edits and clicks go into the state, its changed signal calls sync(), and sync() writes
 * the state back to the widgets. A page must add its fields first, then the main button, and the
 * footer last, since the footer step hands the finished column to the frame. The destructors
 * dispose the state, because requests may still be running when a page closes.
 */
#include "account/register_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "account/auth_page_frame.h"
#include "account/change_password_page.h"
#include "account/panel_api_service.h"
#include "base/coro.h"
#include "base/log.h"
#include "l10n/localized_messages.h"
#include "widgets/bottom_sheet.h"
#include "widgets/button.h"
#include "widgets/icon_button.h"
#include "widgets/locale_texts.h"
#include "widgets/navigator.h"
#include "widgets/progress.h"
#include "widgets/tab_bar.h"
#include "widgets/text_field.h"
#include "widgets/theme.h"
#include "window/page_registry.h"

namespace corvanta::account {

using widgets::Theme;
using widgets::withAlpha;

namespace {

namespace registerIcon {
constexpr core::IconCode email = 0xF018, lock = 0xE3B1, hidden = 0xF4A1, shown = 0xF4A0, invite = 0xEF2D,
                         code = 0xF34C, back = 0xE092, registerBrand = 0xE494, registerAction = 0xE492,
                         reset = 0xF0536;
}

// The label's own palette is the starting point, so its other colours stay. The palette change is
// delivered to the label, not to its parent, so calling this from a parent's changeEvent does not
// start that handler again.
void setLabelStyle(QLabel* label, const QFont& font, QColor color)
{
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

// A widget and not a layout spacer, because the form later changes the height of its gaps and
// hides some of them.
QWidget* gapWidget(int height, QWidget* parent)
{
    auto* g = new QWidget(parent);
    g->setFixedHeight(height);
    return g;
}

// The back button's square: white at 20 %, corner radius 12.
class BackBox : public QWidget {
public:
    // Adding the child to the layout makes this box its parent, so the button may be created
    // without one.
    BackBox(QWidget* child, QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(child);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(path, withAlpha(Qt::white, 0.2));
    }
};

// The loading view: the page's background, a spinner and the text.
class LoadingView : public QWidget {
public:
    // The frame is borrowed for its picture and is used only while painting; it must live as long
    // as this view can be shown.
    LoadingView(AuthPageFrame* frame, QWidget* parent) : QWidget(parent), frame_(frame)
    {
        auto* col = new QVBoxLayout(this);
        col->addStretch(1);
        spinner_ = new widgets::CircularProgress({36, 4, Qt::white}, this);
        col->addWidget(spinner_, 0, Qt::AlignHCenter);
        col->addSpacing(16);
        text_ = authTextLabel(this);
        text_->setAlignment(Qt::AlignCenter);
        widgets::setText(text_, l10n::LocalizedMessages().loadingConfig());
        col->addWidget(text_);
        col->addStretch(1);
        // Comes last because it colours the spinner and the label made above.
        restyle();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            restyle();
    }
    void restyle()
    {
        const Theme& t = Theme::of(this);
        // White reads well on the coloured background of the light theme; the dark theme paints a
        // plain surface, so it takes the theme's own colours.
        spinner_->setColor(t.dark() ? t.colors.primary : QColor(Qt::white));
        QFont f = t.text.bodyLarge.font();
        f.setPixelSize(16);
        setLabelStyle(text_, f, t.dark() ? t.colors.onSurface : QColor(Qt::white));
    }

    void paintEvent(QPaintEvent*) override
    {
        const Theme& t = Theme::of(this);
        QPainter p(this);
        // Chooses the background by the same width rule as the form pages and takes the picture
        // from the frame, sized for this view and the screen's pixel ratio.
        if (isWideAuthLayout(width())) {
            const QPixmap& cover = frame_->picture().coverFor(size(), devicePixelRatioF());
            // With no picture to draw, the area is filled with the primary colour so that it is
            // never left unpainted.
            if (!cover.isNull())
                p.drawPixmap(rect(), cover);
            else
                p.fillRect(rect(), t.colors.primary);
            return;
        }
        if (t.dark()) {
            p.fillRect(rect(), t.colors.surface);
            return;
        }
        // Runs corner to corner, from the full primary colour to the same colour at 80 %.
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, t.colors.primary);
        gradient.setColorAt(1, withAlpha(t.colors.primary, 0.8));
        p.fillRect(rect(), gradient);
    }

private:
    AuthPageFrame* frame_;
    widgets::CircularProgress* spinner_;
    QLabel* text_;
};

// The primary colour is set only on request; otherwise the options keep their default background.
void showSnack(QWidget* context, const QString& text, std::chrono::milliseconds duration, bool primary)
{
    widgets::SnackBarOptions options;
    if (primary)
        options.backgroundColor = Theme::of(context).colors.primary;
    widgets::showSnackBar(context, text, duration, options);
}

}  // namespace

// ---- shared pieces ----

AuthFormPage::AuthFormPage(const l10n::Text& title, const l10n::Text& subtitle, core::IconCode brandIcon,
                           Spacing spacing, QWidget* parent)
    : QWidget(parent), spacing_(spacing)
{
    // Makes only what both pages share. The headings exist twice: once in the frame's narrow
    // header and once at the top of the column for the wide layout, where restyle() shows or hides
    // them.
    frame_ = new AuthPageFrame(this);
    frame_->setBrand(brandIcon, title);

    auto* header = new QWidget;
    auto* hv = new QVBoxLayout(header);
    hv->setContentsMargins(0, 0, 0, 0);
    hv->setSpacing(8);
    narrowTitle_ = authTextLabel(header);
    widgets::setText(narrowTitle_, title);
    narrowTitle_->setAlignment(Qt::AlignCenter);
    narrowSubtitle_ = authTextLabel(header);
    widgets::setText(narrowSubtitle_, subtitle);
    narrowSubtitle_->setAlignment(Qt::AlignCenter);
    hv->addWidget(narrowTitle_);
    hv->addWidget(narrowSubtitle_);
    hv->addSpacing(24 - 16);
    frame_->setNarrowHeader(header);

    // Has no parent yet; addFooter() passes it to the frame once the page has added all its rows.
    column_ = new QWidget;
    form_ = new QVBoxLayout(column_);
    form_->setContentsMargins(0, 0, 0, 0);
    // The layout adds no space of its own. All distances are gap widgets, so hiding a row together
    // with its gap leaves no hole.
    form_->setSpacing(0);
    title_ = authTextLabel(column_);
    widgets::setText(title_, title);
    form_->addWidget(title_);
    titleGap_ = gapWidget(6, column_);
    form_->addWidget(titleGap_);
    subtitle_ = authTextLabel(column_);
    widgets::setText(subtitle_, subtitle);
    form_->addWidget(subtitle_);
    subtitleGap_ = gapWidget(20, column_);
    form_->addWidget(subtitleGap_);
    errorBox_ = new AuthErrorBox(column_);
    form_->addWidget(errorBox_);
    errorGap_ = gapWidget(16, column_);
    form_->addWidget(errorGap_);
    // The box and the gap below it are hidden together, or 16 empty pixels would stay above the
    // first field.
    errorBox_->hide();
    errorGap_->hide();

    auto white = widgets::IconButtonStyle::standard();
    white.foreground = Qt::white;
    back_ = new widgets::IconButton(registerIcon::back, white);
    widgets::setToolTip(back_, l10n::LocalizedMessages().backToLogin());
    // A child of the page and not of the frame, so it can lie on top of the frame; resizeEvent()
    // places it.
    backBox_ = new BackBox(back_, this);
    connect(back_, &QAbstractButton::clicked, this, [this] { leave(); });
    // The frame decides when the layout switches, and the form follows with new sizes and
    // visibility.
    connect(frame_, &AuthPageFrame::layoutChanged, this, [this](bool wide) { restyle(wide); });
}

// Appends a gap, a label, a small gap and the input, and records them as one Field so that they
// can be shown, hidden and renamed together. Fields appear in the order of the calls. The first
// gets no gap before it, so its gap pointer is null. The returned input belongs to the column.
widgets::TextField* AuthFormPage::addField(const l10n::Text& label, const l10n::Text& hint, core::IconCode icon)
{
    QWidget* gap = nullptr;
    if (!fields_.empty()) {
        // Starts at the wide height; restyle() sets the height for the layout in use.
        gap = gapWidget(spacing_.fieldGapWide, column_);
        fieldGaps_.push_back(gap);
        form_->addWidget(gap);
    }
    QLabel* line = authTextLabel(column_);
    widgets::setText(line, label);
    form_->addWidget(line);
    QWidget* labelGap = gapWidget(spacing_.labelGap, column_);
    form_->addWidget(labelGap);
    auto* field = new widgets::TextField(column_, authFieldStyle());
    field->setHint(hint);
    field->setLeadingIcon(icon);
    form_->addWidget(field);
    fields_.push_back({line, labelGap, field, label, gap});
    return field;
}

// Must run before styleCodeButton(), which uses both the button and the field remembered here.
// There is room for one such button per page.
widgets::Button* AuthFormPage::makeCodeButton(widgets::TextField* field)
{
    codeField_ = field;
    auto style = widgets::ButtonStyle::text();
    style.radius = 8;
    style.horizontalPadding = 12;
    style.height = 36;
    codeButton_ = new widgets::Button(l10n::LocalizedMessages().send(), style);
    QFont f = codeButton_->font();
    f.setPixelSize(13);
    f.setBold(true);
    codeButton_->setFont(f);
    field->setTrailingWidget(codeButton_);
    return codeButton_;
}

void AuthFormPage::styleCodeButton(bool countingDown, int seconds, bool busy)
{
    const l10n::LocalizedMessages m;
    const Theme& t = Theme::of(this);
    // Starts from the present style, so the radius, padding and height set in makeCodeButton()
    // survive and only kind and colours change.
    auto style = codeButton_->buttonStyle();
    const QColor tone = countingDown ? QColor(Qt::gray) : t.colors.primary;
    style.kind = widgets::ButtonKind::tonal;
    style.background = withAlpha(tone, 0.1);
    style.foreground = tone;
    codeButton_->setButtonStyle(style);
    // With 42 seconds left the button shows 42 followed by the unit text, in grey; when the
    // countdown ends it offers sending again in the primary colour.
    if (countingDown)
        codeButton_->setText(QString::number(seconds) + m.seconds());  // made again at each tick
    else
        codeButton_->setText(m.send());
    // A running submission also blocks sending, but leaves the colour and the text alone.
    codeButton_->setEnabled(!countingDown && !busy);
    // The text has changed width, so the button is resized first and the field then makes room for
    // the new size. In the other order the field would measure the old button.
    codeButton_->adjustSize();
    codeField_->updateTrailing();
}

// Call it after the last addField(), since rows are only ever appended.
void AuthFormPage::addMainButton(const l10n::Text& text, core::IconCode icon)
{
    buttonGap_ = gapWidget(spacing_.buttonGapWide, column_);
    form_->addWidget(buttonGap_);
    mainButton_ = new AuthMainButton(text, icon, column_);
    form_->addWidget(mainButton_);
}

// The last building step: after the footer row it gives the column to the frame and styles
// everything once. A row added later would miss that styling until the next layout or theme
// change.
void AuthFormPage::addFooter(const l10n::Text& text)
{
    footerGap_ = gapWidget(spacing_.footerGapWide, column_);
    form_->addWidget(footerGap_);
    auto* footer = new QWidget(column_);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // This stretch and its twin after the link keep the text and the link together in the middle.
    row->addStretch(1);
    footerText_ = authTextLabel(footer);
    footerText_->setWordWrap(false);
    widgets::setText(footerText_, text);
    row->addWidget(footerText_);
    footerLink_ = new widgets::Button(l10n::LocalizedMessages().backToLogin(), widgets::ButtonStyle::text(), footer);
    QFont f = footerLink_->font();
    f.setWeight(QFont::DemiBold);
    footerLink_->setFont(f);
    row->addWidget(footerLink_);
    row->addStretch(1);
    connect(footerLink_, &QAbstractButton::clicked, this, [this] { leave(); });
    form_->addWidget(footer);
    frame_->setContent(column_);
    restyle(frame_->isWide());
}

// Without a text the box is only hidden and keeps its old message, which is not seen until a new
// one replaces it.
void AuthFormPage::showError(const std::optional<l10n::Text>& text)
{
    if (text)
        errorBox_->setError(*text, 0xE238);
    errorBox_->setVisible(text.has_value());
    errorGap_->setVisible(text.has_value());
}

// Shows the name of a field in one place only: above the input in the wide layout, inside it in
// the narrow one. With wide set, the input's own label is made empty; otherwise the line above is
// hidden. A field that is not shown hides its label and gaps too.
void AuthFormPage::applyField(const Field& f, bool wide)
{
    // Kept since the field was added: in the language shown now.
    const l10n::Text text = f.text.current();
    // An unchanged label is left alone, since this runs for each field at every restyle.
    if (f.label->text() != text)
        widgets::setText(f.label, text);
    f.label->setVisible(wide && f.shown);
    f.labelGap->setVisible(wide && f.shown);
    f.field->setVisible(f.shown);
    // Null for the first field of the form.
    if (f.gapBefore)
        f.gapBefore->setVisible(f.shown);
    f.field->setLabel(wide ? l10n::Text() : text);
}

// Does nothing when the state is already as asked, so sync() can call it at every change. An input
// that addField() did not make matches no entry and is ignored.
void AuthFormPage::setFieldShown(widgets::TextField* field, bool shown)
{
    for (Field& f : fields_) {
        if (f.field == field && f.shown != shown) {
            f.shown = shown;
            applyField(f, frame_->isWide());
        }
    }
}

// The name is stored in the entry as well as shown. Setting it on the label alone would be undone
// by the next applyField().
void AuthFormPage::setFieldLabel(widgets::TextField* field, const l10n::Text& label)
{
    for (Field& f : fields_) {
        if (f.field == field && f.text != label) {
            f.text = label;
            applyField(f, frame_->isWide());
        }
    }
}

// Goes back one page. Outside a navigator there is nothing to go back to, and the call has no
// effect.
void AuthFormPage::leave()
{
    if (widgets::Navigator* nav = widgets::Navigator::of(this))
        nav->pop();
}

// Sets everything that depends on the layout width or the theme, and can be run again at any time.
// It changes visibility, fonts, colours and gap heights, but builds nothing.
void AuthFormPage::restyle(bool wide)
{
    const Theme& t = Theme::of(this);
    const bool dark = t.dark();
    title_->setVisible(wide);
    titleGap_->setVisible(wide);
    subtitle_->setVisible(wide);
    subtitleGap_->setVisible(wide);
    QFont titleFont = t.text.headlineLarge.withWeight(QFont::Bold).font();
    // The wider letter spacing is for the narrow title alone; the wide title takes the same font
    // without it.
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    setLabelStyle(title_, t.text.headlineLarge.withWeight(QFont::Bold).font(), t.colors.primary);
    setLabelStyle(subtitle_, t.text.bodyLarge.font(), QColor(0x75, 0x75, 0x75));
    setLabelStyle(narrowTitle_, titleFont, dark ? t.colors.onSurface : QColor(Qt::white));
    setLabelStyle(narrowSubtitle_, t.text.titleMedium.font(),
                  dark ? withAlpha(t.colors.onSurface, 0.7) : withAlpha(Qt::white, 0.9));
    for (const Field& f : fields_) {
        QFont lf = t.text.titleMedium.font();
        lf.setPixelSize(16);
        lf.setWeight(QFont::Medium);
        setLabelStyle(f.label, lf, t.colors.onSurface);
        // Fields hidden by the page stay hidden here, since applyField() looks at both the layout
        // and the field's own flag.
        applyField(f, wide);
    }
    for (QWidget* gap : fieldGaps_)
        gap->setFixedHeight(wide ? spacing_.fieldGapWide : spacing_.fieldGapNarrow);
    // The button and footer parts do not exist until their add calls have run, and a layout change
    // may come before that.
    if (buttonGap_)
        buttonGap_->setFixedHeight(wide ? spacing_.buttonGapWide : spacing_.buttonGapNarrow);
    if (footerGap_)
        footerGap_->setFixedHeight(wide ? spacing_.footerGapWide : spacing_.footerGapNarrow);
    if (footerText_)
        setLabelStyle(footerText_, t.text.bodyMedium.font(), t.colors.onSurfaceVariant);
}

void AuthFormPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && frame_) {
        // The theme's colours are copied into label palettes, so they have to be set again when
        // the theme changes. themeChanged() runs afterwards, with the shared parts already done.
        restyle(frame_->isWide());
        themeChanged();
    }
}

void AuthFormPage::resizeEvent(QResizeEvent*)
{
    // The frame fills the page and the back button keeps a fixed place, 16 from the left and 44
    // from the top. Raising it keeps it above the frame, its sibling.
    frame_->setGeometry(rect());
    backBox_->setGeometry(16, 44, 40, 40);
    backBox_->raise();
}

// ---- registration ----

RegisterPage::RegisterPage(QWidget* parent) : RegisterPage(RegisterEnvironment::standard(), true, parent) {}

// With start false the page is built and connected but its state is not started, so the caller can
// do that itself.
RegisterPage::RegisterPage(RegisterEnvironment environment, bool start, QWidget* parent)
    : AuthFormPage(l10n::LocalizedMessages().createAccount(), l10n::LocalizedMessages().joinUs(),
                   registerIcon::registerBrand, Spacing{4, 12, 14, 20, 12, 16, 18}, parent)
{
    const l10n::LocalizedMessages m;
    // Made before the fields, because the slots connected below pass each edit on to it.
    state_ = new RegisterPageState(std::move(environment), makeHooks(), this);

    email_ = addField(m.email(), m.pleaseInputFullEmail(), registerIcon::email);
    email_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // Starts without choices and hidden. sync() fills and shows it once the state has a list of
    // allowed mail suffixes.
    suffix_ = new widgets::DropdownField(QString(), {}, -1);
    suffix_->setBorderless(true, l10n::Text::composed([m] { return QStringLiteral("@") + m.domainInput(); }));
    email_->setTrailingWidget(suffix_);
    suffix_->hide();
    email_->updateTrailing();
    // A negative index means that nothing is chosen and is not passed on as a suffix.
    connect(suffix_, &widgets::DropdownField::currentChanged, this, [this](int index) {
        if (index >= 0)
            state_->selectEmailSuffix(suffix_->options().value(index));
    });
    connect(email_, &widgets::TextField::textChanged, this, [this](const QString& t) { state_->setTypedEmail(t); });

    password_ = addField(m.password(), m.pleaseInputPassword(), registerIcon::lock);
    eye_ = new widgets::IconButton(registerIcon::hidden, widgets::IconButtonStyle::standard().withIconSize(22));
    password_->setTrailingWidget(eye_);
    connect(eye_, &QAbstractButton::clicked, this, [this] { state_->toggleObscurePassword(); });
    connect(password_, &widgets::TextField::textChanged, this, [this](const QString& t) { state_->setPassword(t); });
    // The invitation field does not exist yet at this point. The slot reads the member only when
    // Return is pressed, by which time it is set.
    connect(password_->lineEdit(), &QLineEdit::returnPressed, this, [this] { invite_->setFocus(); });

    invite_ = addField(m.inviteCodeInput(), m.inviteCodeInputDesc(), registerIcon::invite);
    connect(invite_, &widgets::TextField::textChanged, this, [this](const QString& t) { state_->setInviteCode(t); });

    code_ = addField(m.emailVerificationCode(), m.emailVerificationCode(), registerIcon::code);
    makeCodeButton(code_);
    connect(code_, &widgets::TextField::textChanged, this, [this](const QString& t) { state_->setEmailCode(t); });
    // The click starts the coroutine and returns at once. It may finish long after, so its results
    // come back through the state's changed signal and the hooks.
    connect(codeButton_, &QAbstractButton::clicked, this,
            [this] { base::detach(state_->sendRegisterEmailCode(), "sendRegisterEmailCode"); });

    addMainButton(m.register_(), registerIcon::registerAction);
    connect(mainButton_, &QAbstractButton::clicked, this,
            [this] { base::detach(state_->submitRegister(), "submitRegister"); });
    addFooter(m.alreadyHaveAccount());

    // Must exist before the first sync(), which shows or hides it.
    loading_ = new LoadingView(frame_, this);
    connect(state_, &RegisterPageState::changed, this, [this] { sync(); });
    // Brings the widgets in line with the state's initial values. Starting comes after this and
    // after the connection, so that no change made by start() is missed.
    sync();
    if (start)
        state_->start();
}

RegisterPage::~RegisterPage()
{
    // The state is a child of the page and is deleted only later, in the base destructor.
    // Disposing it here tells it that the page is going while the page's own members still exist.
    state_->dispose();
}

// The hooks may be called from a coroutine that outlives the page, so they hold a guarded pointer
// that turns null when the page is deleted. Two of them share the leaving flag, which is why it
// lives on the heap: once the home page is being opened, isMounted answers false although the page
// object still exists.
RegisterPageHooks RegisterPage::makeHooks()
{
    QPointer<RegisterPage> self(this);
    auto leaving = std::make_shared<bool>(false);
    RegisterPageHooks hooks;
    hooks.isMounted = [self, leaving] { return self && !*leaving; };
    hooks.openHome = [self, leaving] {
        widgets::Navigator* nav = self ? widgets::Navigator::of(self) : nullptr;
        // Leaves before the flag is set, so a page without a navigator still counts as mounted.
        if (!nav)
            return;
        *leaving = true;
        // The flag is already set, so code that runs during the push finds the page gone. If the
        // push throws, the flag is taken back and the page stays usable.
        try {
            base::detach(nav->pushNamedAndRemoveUntil(QStringLiteral("/home")), "home");
        } catch (const std::exception& e) {
            *leaving = false;
            base::appLog(QStringLiteral("cannot open the home page: %1").arg(QString::fromUtf8(e.what())),
                         base::LogLevel::error);
        }
    };
    hooks.showSnackBar = [self](const QString& text, std::chrono::milliseconds duration, bool primary) {
        if (self)
            showSnack(self, text, duration, primary);
    };
    return hooks;
}

void RegisterPage::restyle(bool wide)
{
    AuthFormPage::restyle(wide);
    // The loading view paints its background from the theme and its width, so it needs a repaint.
    // It is made after the footer step, which already restyles the page, hence the test.
    if (loading_)
        loading_->update();
}

void RegisterPage::resizeEvent(QResizeEvent* event)
{
    AuthFormPage::resizeEvent(event);
    loading_->setGeometry(rect());
    // The base handler has just raised the back button, so a visible loading view is put on top
    // again.
    if (loading_->isVisible())
        loading_->raise();
}

// Writes the whole state to the widgets at each change, however small. Steps that would disturb
// the user or set off further signals are done only when the value really differs.
void RegisterPage::sync()
{
    const RegisterFields& f = state_->fields();
    const l10n::LocalizedMessages m;
    // The loading view covers the form and the back button is hidden with it, so the page cannot
    // be left by that button while the configuration loads.
    loading_->setVisible(f.isLoadingConfig);
    backBox_->setVisible(!f.isLoadingConfig);
    if (f.isLoadingConfig)
        loading_->raise();

    const bool suffixMode = !f.emailWhitelistSuffixes.isEmpty();
    // The choices are replaced only when the list itself has changed, not at each letter typed
    // elsewhere in the form.
    if (shownSuffixes_ != f.emailWhitelistSuffixes) {
        shownSuffixes_ = f.emailWhitelistSuffixes;
        suffix_->setOptions(shownSuffixes_);
        suffix_->setVisible(suffixMode);
        email_->updateTrailing();
    }
    if (suffixMode && f.selectedEmailSuffix) {
        // Translates the chosen suffix to its place in the list: the second of three gives 1. A
        // suffix that is not in the list gives -1, which means no choice.
        const int index = static_cast<int>(f.emailWhitelistSuffixes.indexOf(*f.selectedEmailSuffix));
        if (index != suffix_->currentIndex()) {
            // The choice comes from the state, so the signal is held back; otherwise it would
            // report the same suffix to the state again.
            const QSignalBlocker block(suffix_);
            suffix_->setCurrentIndex(index);
        }
    }
    email_->setHint(suffixMode ? m.emailInput() : m.pleaseInputFullEmail());
    // Setting a line edit's text moves the cursor to the end, so a text that already matches is
    // left alone. The email and the code are not written back at all: for them the input is the
    // only source.
    if (password_->text() != f.password)
        password_->setText(f.password);
    if (invite_->text() != f.inviteCode)
        invite_->setText(f.inviteCode);
    password_->lineEdit()->setEchoMode(f.obscurePassword ? QLineEdit::Password : QLineEdit::Normal);
    eye_->setIconCode(f.obscurePassword ? registerIcon::hidden : registerIcon::shown);
    email_->setError(f.errors.email);
    password_->setError(f.errors.password);
    invite_->setError(f.errors.inviteCode);
    code_->setError(f.errors.emailCode);

    // Goes through the form and not straight to the label, so that the required or optional
    // wording lasts through later layout changes.
    setFieldLabel(invite_, f.isInviteForce ? m.inviteCodeInputRequired() : m.inviteCodeInput());
    invite_->setHint(f.isInviteForce ? m.inviteCodeInputRequiredDesc() : m.inviteCodeInputDesc());
    // The code row, with its label, gap and send button, is there only when the state asks for
    // email verification.
    setFieldShown(code_, f.isEmailVerify);
    styleCodeButton(state_->isCountingDown(), state_->countdown().seconds(), f.isSubmitting);
    mainButton_->setMode(f.isSubmitting ? AuthMainButton::Mode::busy : AuthMainButton::Mode::normal);
    showError(f.errorMessage);
}

// ---- password reset ----

ResetPasswordPage::ResetPasswordPage(QWidget* parent) : ResetPasswordPage(&initPanelApiService(), parent) {}

// Simpler than registration: there is no configuration to wait for, so it has no loading view and
// no start step.
ResetPasswordPage::ResetPasswordPage(PanelApiService* panel, QWidget* parent)
    : AuthFormPage(l10n::LocalizedMessages().retrievePassword(), l10n::LocalizedMessages().resetPasswordDesc(),
                   registerIcon::reset, Spacing{6, 16, 14, 24, 12, 18, 18}, parent)
{
    const l10n::LocalizedMessages m;
    // The hooks can be called after the page has closed, so each tests this guarded pointer before
    // using the page.
    QPointer<ResetPasswordPage> self(this);
    ResetPasswordHooks hooks;
    hooks.isMounted = [self] { return !self.isNull(); };
    hooks.showSnackBar = [self](const QString& text, std::chrono::milliseconds duration) {
        // On the window's navigator: it stays over the login page after the pop.
        widgets::Navigator* root = self ? widgets::Navigator::rootOf(self) : nullptr;
        if (root)
            showSnack(root, text, duration, false);
    };
    // Lets the state close the page by the same way as the back button and the footer link.
    hooks.close = [self] {
        if (self)
            self->leave();
    };
    state_ = new ResetPasswordPageState(panel, std::move(hooks), this);

    email_ = addField(m.email(), m.pleaseInputEmail(), registerIcon::email);
    email_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    connect(email_, &widgets::TextField::textChanged, this, [this](const QString& t) { state_->setEmail(t); });
    // Return leads from the email to the code, then to the new password, and there it submits. The
    // later fields are not made yet, but they are looked up only when the key is pressed.
    connect(email_->lineEdit(), &QLineEdit::returnPressed, this, [this] { code_->setFocus(); });
    code_ = addField(m.emailVerificationCode(), m.emailVerificationCode(), registerIcon::code);
    makeCodeButton(code_);
    connect(code_, &widgets::TextField::textChanged, this, [this](const QString& t) { state_->setEmailCode(t); });
    connect(code_->lineEdit(), &QLineEdit::returnPressed, this, [this] { password_->setFocus(); });
    connect(codeButton_, &QAbstractButton::clicked, this,
            [this] { base::detach(state_->sendResetEmailCode(), "sendResetEmailCode"); });
    password_ = addField(m.newPassword(), m.newPassword(), registerIcon::lock);
    eye_ = new widgets::IconButton(registerIcon::hidden, widgets::IconButtonStyle::standard().withIconSize(22));
    password_->setTrailingWidget(eye_);
    connect(eye_, &QAbstractButton::clicked, this, [this] { state_->toggleObscurePassword(); });
    connect(password_, &widgets::TextField::textChanged, this, [this](const QString& t) { state_->setNewPassword(t); });
    // Starts the same coroutine as the main button, so both ways pass through the same checks in
    // the state.
    connect(password_->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { base::detach(state_->submitResetPassword(), "submitResetPassword"); });

    addMainButton(m.resetPassword(), registerIcon::reset);
    connect(mainButton_, &QAbstractButton::clicked, this,
            [this] { base::detach(state_->submitResetPassword(), "submitResetPassword"); });
    addFooter(m.rememberPassword());
    connect(state_, &ResetPasswordPageState::changed, this, [this] { sync(); });
    sync();
}

ResetPasswordPage::~ResetPasswordPage()
{
    // Done while the page is still whole, for the same reason as on the registration page.
    state_->dispose();
}

// Writes no field texts: they travel only from the inputs to the state, so the cursor is never
// disturbed. What comes back is errors, the countdown, the busy mark and whether the password can
// be read.
void ResetPasswordPage::sync()
{
    const ResetPasswordFields& f = state_->fields();
    password_->lineEdit()->setEchoMode(f.obscurePassword ? QLineEdit::Password : QLineEdit::Normal);
    eye_->setIconCode(f.obscurePassword ? registerIcon::hidden : registerIcon::shown);
    email_->setError(f.errors.email);
    code_->setError(f.errors.emailCode);
    password_->setError(f.errors.newPassword);
    styleCodeButton(state_->isCountingDown(), state_->countdown().seconds(), f.isSubmitting);
    mainButton_->setMode(f.isSubmitting ? AuthMainButton::Mode::busy : AuthMainButton::Mode::normal);
    showError(f.errorMessage);
}

// Must run before one of these routes is opened. Each factory makes a new page on every call, so
// no input or countdown is carried over from an earlier visit, and the parent it is given owns the
// page.
void registerPasswordPages()
{
    window::registerRoutePage(QStringLiteral("/register"), [](QWidget* parent) -> QWidget* { return new RegisterPage(parent); });
    window::registerRoutePage(QStringLiteral("/reset_password"),
                             [](QWidget* parent) -> QWidget* { return new ResetPasswordPage(parent); });
    window::registerRoutePage(QStringLiteral("/change_password"),
                             [](QWidget* parent) -> QWidget* { return new ChangePasswordPage(parent); });
}

}  // namespace corvanta::account
