/*
 * Builds the screen that stands in for the application when start-up has failed.
 * createStartupErrorApplication makes a root widget with a theme scope and a navigator, and the
 * navigator's route creates the StartupErrorPage. The page masks both texts once, in its
 * initializer list, and uses those copies for the boxes on screen as well as for the copied
 * report. The small widgets in the unnamed namespace look up the theme inside their paint events,
 * so a theme switch needs no signal, just a repaint.
 */
#include "account/startup_error_page.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/coro.h"
#include "base/log.h"
#include "platform/clipboard.h"
#include "widgets/bottom_sheet.h"
#include "widgets/button.h"
#include "widgets/icons.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/page_scaffold.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"
#include "widgets/theme_scope.h"

namespace corvanta::account {

using widgets::Theme;
using widgets::TextStyle;

namespace {

const TextStyle headlineStyle{16, 22, QFont::Bold, 0};
const TextStyle headingStyle{15, 20, QFont::Bold, 0};
constexpr int boxPadding = 12;
constexpr double boxRadius = 8;
constexpr int sectionGap = 24;
// Taller than the 56 pixel copy button that floats over the page, so the end of a long trace can
// be scrolled clear of it.
constexpr int endGap = 80;
constexpr int headingBelow = 8;
// The grey swatch: shade 900, shade 200 and the main grey.
const QColor grey900(0x21, 0x21, 0x21), grey200(0xEE, 0xEE, 0xEE), grey500(0x9E, 0x9E, 0x9E);

// alpha runs from 0 to 255, so the 128 used below is about half opaque (128 / 255 = 0.502).
QColor withAlpha255(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// A rounded box around one selectable text; its colours follow the theme.
class TextBox final : public QWidget {
public:
    // The kind decides the object name and font once, in the constructor, and the colours again at
    // every paint.
    enum class Kind { error, trace };

    TextBox(Kind kind, const QString& text, QWidget* parent) : QWidget(parent), kind_(kind)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(boxPadding, boxPadding, boxPadding, boxPadding);
        label_ = new QLabel(text, this);
        label_->setObjectName(kind == Kind::error ? QStringLiteral("startupErrorText")
                                                  : QStringLiteral("startupErrorTrace"));
        // Traces often hold angle brackets, as in std::vector<int>. With Qt's automatic format
        // detection such text could be taken for markup and partly vanish.
        label_->setTextFormat(Qt::PlainText);
        label_->setWordWrap(true);
        label_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Ignored drops the label's own width hint, so one long unbroken trace line cannot push
        // the column wider than the viewport, where no horizontal scroll bar would reach it.
        label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QFont font;
        if (kind == Kind::error) {
            font = TextStyle{14, 20, QFont::DemiBold, 0}.font();
        } else {
            font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            font.setFamily(QStringLiteral("monospace"));
            font.setPixelSize(12);
        }
        label_->setFont(font);
        layout->addWidget(label_);
    }

protected:
    // The box paints its background and border itself; the text is painted by the child label,
    // which gets its colour through its palette.
    void paintEvent(QPaintEvent*) override
    {
        const Theme& t = Theme::of(this);
        const auto& c = t.colors;
        QColor fill, border, text;
        if (kind_ == Kind::error) {
            fill = withAlpha255(widgets::orElse(c.errorContainer, c.error), 128);
            border = withAlpha255(c.error, 128);
            text = widgets::orElse(c.onErrorContainer, c.onError);
        } else {
            fill = t.dark() ? grey900 : grey200;
            border = withAlpha255(grey500, 128);
            text = c.onSurface;
        }
        QPalette palette = label_->palette();
        // Setting a palette schedules another repaint. Without this comparison each paint would
        // ask for the next one and the box would repaint endlessly.
        if (palette.color(QPalette::WindowText) != text) {
            palette.setColor(QPalette::WindowText, text);
            label_->setPalette(palette);
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
        // A 1 pixel pen is centred on its path, so the rectangle is drawn in by half a pixel. In a
        // box 100 wide the path runs from 0.5 to 99.5 and the border fills pixels 0 and 99 instead
        // of being cut in half at the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), boxRadius, boxRadius);
    }

private:
    Kind kind_;
    QLabel* label_;
};

// The title bar on the theme's error colour, read when painted so that a
// theme switch reaches it; no elevation.
class ErrorBar final : public QWidget {
public:
    // Wraps the bar without margins, so the fill painted here lies behind the whole bar. It shows
    // through because the bar's options ask for transparency.
    explicit ErrorBar(widgets::AppBar* bar) : QWidget(nullptr)
    {
        setObjectName(QStringLiteral("startupErrorBar"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::of(this).colors.error); }
};

// The warning sign in the theme's error colour.
class ErrorIcon final : public QWidget {
public:
    explicit ErrorIcon(QWidget* parent) : QWidget(parent) { setFixedSize(32, 32); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        widgets::paintIcon(p, core::IconCode(0xE52D), QRectF(rect()), Theme::of(this).colors.error);
    }
};

// A label in the theme's on-surface colour, taken when painted.
class SurfaceLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QColor text = Theme::of(this).colors.onSurface;
        // The same guard as in TextBox: the palette is touched just when the colour differs, and
        // before the base class paints, so this very paint has the new colour.
        if (palette().color(QPalette::WindowText) != text) {
            QPalette p = palette();
            p.setColor(QPalette::WindowText, text);
            setPalette(p);
        }
        QLabel::paintEvent(event);
    }
};

// A label of a fixed style in the theme's on-surface colour.
QLabel* styledLabel(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = new SurfaceLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(style.font());
    return label;
}

}  // namespace

// Joins the texts exactly as given and does no masking; the page passes its already masked copies.
QString startupErrorReport(const QString& error, const QString& stackTrace)
{
    return QStringLiteral("=== ERROR ===\n") + error + QStringLiteral("\n\n=== STACK TRACE ===\n") + stackTrace;
}

StartupErrorPage::StartupErrorPage(const QString& error, const QString& stackTrace, QWidget* parent)
    : QWidget(parent), error_(base::maskLogText(error)), stackTrace_(base::maskLogText(stackTrace))
{
    setObjectName(QStringLiteral("startupErrorPage"));
    auto* body = new QScrollArea;
    body->setFrameShape(QFrame::NoFrame);
    // The column takes the viewport's width, which is what makes the labels wrap; the height still
    // grows and scrolls.
    body->setWidgetResizable(true);
    body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body->setObjectName(QStringLiteral("startupErrorScroll"));
    body->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("startupErrorColumn"));
    // The selectors go by object name, so the transparent background applies to the scroll area
    // and the column and is not inherited as a rule by the labels inside.
    body->setStyleSheet(QStringLiteral("#startupErrorScroll, #startupErrorColumn { background: transparent; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    auto* intro = new QHBoxLayout;
    intro->setSpacing(12);
    auto* icon = new ErrorIcon(content);
    icon->setObjectName(QStringLiteral("startupErrorIcon"));
    intro->addWidget(icon, 0, Qt::AlignTop);
    // Stretch 1 gives the sentence the width left beside the 32 pixel icon and the 12 pixel gap.
    intro->addWidget(styledLabel(QStringLiteral("The application encountered a critical error during startup and "
                                                "cannot continue."),
                                 headlineStyle, content),
                     1);
    column->addLayout(intro);
    column->addSpacing(sectionGap);
    column->addWidget(styledLabel(QStringLiteral("Error Details:"), headingStyle, content));
    column->addSpacing(headingBelow);
    column->addWidget(new TextBox(TextBox::Kind::error, error_, content));
    column->addSpacing(sectionGap);
    column->addWidget(styledLabel(QStringLiteral("Stack Trace:"), headingStyle, content));
    column->addSpacing(headingBelow);
    column->addWidget(new TextBox(TextBox::Kind::trace, stackTrace_, content));
    column->addSpacing(endGap);
    // Takes up the spare height when the texts are short, so that the sections stay at the top
    // instead of spreading out.
    column->addStretch();
    // Done after the layout is in place, as QScrollArea requires, and hands the column's ownership
    // to the scroll area.
    body->setWidget(content);

    widgets::AppBarOptions bar;
    bar.titleWidget = new widgets::TextLabel(QStringLiteral("Init Failed"), &widgets::TextTheme::titleLarge,
                                             &widgets::ColorScheme::onError);
    // This page is the navigator's sole route, so there is nothing to go back to.
    bar.automaticLeading = false;
    bar.transparent = true;

    widgets::ButtonStyle fabStyle = widgets::ButtonStyle::tonal();
    fabStyle.height = 56;
    fabStyle.radius = widgets::radius::large;
    fabStyle.horizontalPadding = 20;
    fabStyle.iconSize = 24;
    auto* copy = new widgets::Button(QStringLiteral("Copy Details"), fabStyle);
    copy->setObjectName(QStringLiteral("startupErrorCopy"));
    copy->setIconCode(core::IconCode(0xE190));
    connect(copy, &widgets::Button::clicked, this, &StartupErrorPage::copyErrorReport);
    copy_ = copy;

    widgets::PageScaffoldOptions options;
    options.body = body;
    options.floatingActionButton = copy;
    options.appBar = new ErrorBar(new widgets::AppBar(std::move(bar)));
    auto* scaffold = new widgets::PageScaffold(std::move(options), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
}

void StartupErrorPage::copyErrorReport()
{
    // The hand-over is not awaited; a failure of it is not reported.
    base::detach(platform::clipboard().setClipboardText(startupErrorReport(error_, stackTrace_)),
                 "copy error report");
    // Shown right after the hand-over starts, so the notice does not depend on how the clipboard
    // call ends.
    widgets::showSnackBar(this, QStringLiteral("Error details copied to clipboard"), errorReportCopiedNoticeTime);
}

QWidget* createStartupErrorApplication(const QString& error, const QString& stackTrace)
{
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("startupErrorApplication"));
    auto* scope = new widgets::ThemeScope(root);
    // Follows the system's light or dark setting, so the screen needs no stored preference.
    scope->setMode(core::ThemeMode::system);
    auto* navigator = new widgets::Navigator(root);
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator);
    // The strings are captured by value because the builder belongs to the route and may run after
    // this function has returned. They are still unmasked here; the page's constructor does that.
    navigator->pushRoute(new widgets::PageRoute(
        [error, stackTrace]() -> QWidget* { return new StartupErrorPage(error, stackTrace); },
        widgets::PageTransition::fade, QStringLiteral("/")));
    return root;
}

}  // namespace corvanta::account
