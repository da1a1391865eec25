/*
 * Builds the two dialog bodies and shows them as awaitable routes. A show function hands the route
 * a builder and suspends; a button later goes through closeRouteOf, which finds the route around
 * the dialog and closes it with a value that becomes the caller's answer. The port dialog runs its
 * text through parseUserPort before closing, while the update offer closes with a plain yes or no.
 * The icon tile and the derived labels read the theme when they paint, so an open dialog follows a
 * theme change.
 */
#include "window/controller_dialogs.h"

#include <algorithm>
#include <any>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "l10n/localized_messages.h"
#include "widgets/button.h"
#include "widgets/dialog_frame.h"
#include "widgets/dialog_route.h"
#include "widgets/icons.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

namespace corvanta::window {

using widgets::Button;
using widgets::ButtonStyle;
using widgets::ColorScheme;
using widgets::TextLabel;
using widgets::TextTheme;

namespace {

constexpr widgets::IconCode updateIcon = 0xE637, downloadIcon = 0xE201;

struct UpdateOfferStyle {
    int maxWidth = 500;
    int minHeight = 200, maxHeight = 400;
    int notesMaxHeight = 200;
    int tileSize = 44, iconSize = 24;
    double tileRadius = widgets::radius::medium;
    int headerGap = widgets::spacing::m;
    int notesGap = widgets::spacing::l;
    double subtitleOpacity = 0.8;
    int notesLineHeightPercent = 150;
};
const UpdateOfferStyle offerStyle;

// Ends the dialog that the widget sits in. An empty value closes it without an answer, which the
// waiting caller receives as none; outside a route the call does nothing.
void closeRouteOf(QWidget* w, std::optional<std::any> value)
{
    if (widgets::Route* route = widgets::Route::of(w))
        route->close(std::move(value));
}

// Installs a margin-free layout on the dialog and returns the same widget, so the constructors can
// chain straight on to adding their frame.
QWidget* bareHolder(QWidget* parent)
{
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    return parent;
}

// The rounded tile behind the header's icon.
class IconTile : public QWidget {
public:
    explicit IconTile(QWidget* parent = nullptr) : QWidget(parent)
    {
        setFixedSize(offerStyle.tileSize, offerStyle.tileSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& c = widgets::Theme::of(this).colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), offerStyle.tileRadius, offerStyle.tileRadius);
        p.fillPath(path, c.primaryContainer);
        const double side = offerStyle.iconSize;
        // Centres the icon: a 44 pixel tile and a 24 pixel icon leave an offset of (44 - 24) / 2 =
        // 10 on both axes.
        widgets::paintIcon(p, updateIcon, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                           c.onPrimaryContainer);
    }
};

// The notes in a vertical scroll area that grows with them up to its cap.
class NotesArea : public QScrollArea {
public:
    NotesArea(QWidget* notes, QWidget* parent = nullptr) : QScrollArea(parent)
    {
        setWidget(notes);
        // The notes follow the viewport's width. With the horizontal scroll bar off, anything laid
        // out wider than that would be out of reach.
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        // Has to come after setWidget, which turns background filling on for the widget it
        // receives; otherwise the notes would paint a block over the dialog's surface.
        notes->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Notes that need 120 pixels at this width get 120; notes that need 350 get the cap of 200
        // and scroll.
        return std::min(offerStyle.notesMaxHeight, widget()->heightForWidth(width));
    }
    QSize sizeHint() const override { return {offerStyle.maxWidth, heightForWidth(offerStyle.maxWidth)}; }
    // A zero minimum lets the layout squeeze the notes when the dialog has reached its own height
    // limit.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        // The height a layout gave for another width is put right here.
        const int wanted = heightForWidth(width());
        // Asks the parent layout to measure again only on a mismatch, so a height that already
        // fits starts no further layout pass.
        if (wanted != height())
            updateGeometry();
    }
};

// A label in a style derived from the type scale (a weight, a fade), following
// the theme as the kit's labels do.
class DerivedLabel : public QLabel {
public:
    using Derive = widgets::TextStyle (*)(const widgets::TextTheme&);
    DerivedLabel(const QString& text, Derive style, TextLabel::ColorRole color, double opacity = 1.0)
        : QLabel(text), style_(style), color_(color), opacity_(opacity)
    {
        setWordWrap(true);
        setTextFormat(Qt::PlainText);
    }

protected:
    bool event(QEvent* event) override
    {
        // Syncing at polish and on a new parent puts the derived font in place before the first
        // paint, so layouts measure the text with the font it will be drawn in.
        if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange)
            sync();
        return QLabel::event(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        sync();
        QLabel::paintEvent(event);
    }

private:
    // Recomputes font and colour from the current theme and writes back just what differs. The
    // comparisons matter because paintEvent calls this: setting a font or palette requests another
    // update, so unconditional writes would keep the label repainting.
    void sync()
    {
        const widgets::Theme& theme = widgets::Theme::of(this);
        const QFont f = style_(theme.text).font();
        if (font() != f)
            setFont(f);
        const QColor c = widgets::withAlpha(theme.colors.*color_, opacity_);
        if (palette().color(QPalette::WindowText) != c) {
            QPalette p = palette();
            p.setColor(QPalette::WindowText, c);
            setPalette(p);
        }
    }

    Derive style_;
    TextLabel::ColorRole color_;
    double opacity_;
};

// Escapes the notes first and only then turns newlines into break tags; in the other order the
// tags would be escaped too and show up as text. The body is filled in by the last arg call, so a
// sequence such as %1 inside the notes stays literal. Two lines "a" and "b" become one block with
// a break between them, at 150 percent line height.
QString notesHtml(const QString& notes)
{
    QString body = notes.toHtmlEscaped();
    body.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<div style=\"line-height:%1%\">%2</div>").arg(offerStyle.notesLineHeightPercent).arg(body);
}

}  // namespace

// Rejects text that is not a whole decimal number as well as numbers outside the range, both
// bounds being allowed: "7890" gives 7890, while "80", "50000", "abc" and an empty field give
// none.
std::optional<int> parseUserPort(const QString& text)
{
    bool ok = false;
    const int port = text.toInt(&ok, 10);
    if (!ok || port < minUserPort || port > maxUserPort)
        return std::nullopt;
    return port;
}

PortDialog::PortDialog(int port, QWidget* parent) : QWidget(parent)
{
    const l10n::LocalizedMessages msgs;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new TextLabel(QStringLiteral("端口 %1 已被其他程序占用，请输入新的端口号：").arg(port),
                                    &TextTheme::bodyMedium, &ColorScheme::onSurfaceVariant));
    column->addSpacing(widgets::spacing::l);
    field_ = new widgets::TextField;
    field_->setNumeric(true);
    field_->setLabel(msgs.mixedPort());
    field_->setHint(QStringLiteral("1024 - 49151"));
    field_->setText(QString::number(port + 1));
    column->addWidget(field_);
    column->addStretch(1);

    cancel_ = new Button(msgs.cancel(), ButtonStyle::text());
    confirm_ = new Button(msgs.confirm(), ButtonStyle::text());
    connect(cancel_, &Button::clicked, this, [this] { closeRouteOf(this, std::nullopt); });
    connect(confirm_, &Button::clicked, this, &PortDialog::confirm);
    bareHolder(this)->layout()->addWidget(new widgets::DialogFrame(msgs.tip(), content, {cancel_, confirm_}));
}

// The value is stored as an int, the type showPortDialog waits for. When parsing fails nothing is
// closed and no message is shown, so the user can correct the field.
void PortDialog::confirm()
{
    if (const std::optional<int> port = parseUserPort(field_->text()))
        closeRouteOf(this, std::any(*port));
}

UpdateOfferDialog::UpdateOfferDialog(const QString& notes, const QString& platformLabel, const QString& version,
                                     QWidget* parent)
    : QWidget(parent)
{
    const l10n::LocalizedMessages msgs;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(offerStyle.headerGap);
    header->addWidget(new IconTile, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(widgets::spacing::xxs);
    titles->addStretch(1);
    titles->addWidget(new DerivedLabel(
        msgs.discoverNewVersion(), [](const TextTheme& t) { return t.titleMedium.withWeight(QFont::Bold); },
        &ColorScheme::onSurface));
    titles->addWidget(new DerivedLabel(version + QStringLiteral(" (") + platformLabel + QStringLiteral(")"),
                                       [](const TextTheme& t) { return t.bodySmall; }, &ColorScheme::onSurfaceVariant,
                                       offerStyle.subtitleOpacity));
    titles->addStretch(1);
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addSpacing(offerStyle.notesGap);

    auto* notesLabel = new TextLabel(notesHtml(notes), &TextTheme::bodyMedium, &ColorScheme::onSurface);
    // notesHtml has already produced markup, so the label has to interpret it; as plain text the
    // tags themselves would be visible.
    notesLabel->setTextFormat(Qt::RichText);
    notesLabel->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    notesLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notes_ = new NotesArea(notesLabel);
    column->addWidget(notes_);
    column->addStretch(1);

    cancel_ = new Button(msgs.cancel(), ButtonStyle::text());
    download_ = new Button(msgs.goDownload(), ButtonStyle::filled());
    download_->setIconCode(downloadIcon);
    // Cancel answers false here, unlike the port dialog's cancel, which gives no value. The caller
    // can thus tell a deliberate refusal from a dialog closed some other way.
    connect(cancel_, &Button::clicked, this, [this] { closeRouteOf(this, std::any(false)); });
    connect(download_, &Button::clicked, this, [this] { closeRouteOf(this, std::any(true)); });
    // The frame gets an empty title because the header row inside the content already carries the
    // heading.
    bareHolder(this)->layout()->addWidget(new widgets::DialogFrame(QString(), content, {cancel_, download_}));
    setMaximumWidth(offerStyle.maxWidth);
}

QSize UpdateOfferDialog::sizeHint() const
{
    return {offerStyle.maxWidth, heightForWidth(offerStyle.maxWidth)};
}

// The width may shrink to nothing in a narrow window, while the height keeps the same lower bound
// as heightForWidth.
QSize UpdateOfferDialog::minimumSizeHint() const
{
    return {0, offerStyle.minHeight};
}

// Measures the content at no more than 500 pixels, the dialog's maximum width, so an offered width
// of 800 is measured as 500. The result is then kept between 200 and 400: a natural height of 150
// becomes 200, 320 stays as it is, and 600 becomes 400, with the notes area giving up the
// difference.
int UpdateOfferDialog::heightForWidth(int width) const
{
    const int natural = layout()->heightForWidth(std::min(width, offerStyle.maxWidth));
    return std::clamp(natural, offerStyle.minHeight, offerStyle.maxHeight);
}

QCoro::Task<std::optional<int>> showPortDialog(QWidget* context, int port)
{
    auto task = widgets::showAnimatedDialog<int>(context, [port] { return new PortDialog(port); }, false);
    auto result = co_await task;
    co_return result;
}

// The strings come by value so that the coroutine owns them while it is suspended; the builder
// takes its own copies and does not depend on the caller's variables.
QCoro::Task<std::optional<bool>> showUpdateOfferDialog(QWidget* context, QString notes, QString platformLabel,
                                                        QString version)
{
    auto task = widgets::showAnimatedDialog<bool>(context, [notes, platformLabel, version] {
        return new UpdateOfferDialog(notes, platformLabel, version);
    });
    auto result = co_await task;
    co_return result;
}

}  // namespace corvanta::window
