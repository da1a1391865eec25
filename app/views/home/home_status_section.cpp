/*
 * Shows the connection part of the home page: the power button, then either the run time with live
 * traffic or a hint, and below them the outbound mode selector. HomeStatusSection binds to the
 * stored state and pushes run time and mode into its children, while taps go the other way through
 * DashboardPageState and come back as state changes. Text that changes often is drawn by hand with
 * digits measured at one width, so a new second or traffic sample repaints a small area instead of
 * moving the layout. These widgets ask an underlay for permission before painting and release it
 * when hidden.
 */
#include "views/home/home_status_section.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/traffic_show.h"
#include "l10n/localized_messages.h"
#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/state_notifiers.h"
#include "views/home/connect_power_button.h"
#include "views/home/dashboard_page_state.h"
#include "views/home/dashboard_sizes.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"

namespace corvanta::views {

using widgets::ColorScheme;
using widgets::TextTheme;
using widgets::Theme;
using widgets::withAlpha;

namespace {

constexpr core::IconCode downloadIcon = 0xE097;
constexpr core::IconCode uploadIcon = 0xE0A0;
constexpr core::IconCode checkIcon = 0xE156;

// A widget rather than layout spacing, because the callers hide or resize their gaps later.
QWidget* fixedGap(int w, int h)
{
    auto* gap = new QWidget;
    gap->setFixedSize(w, h);
    return gap;
}

// The width of a text with every digit as wide as the widest one.
int steadyWidth(const QString& text, const QFontMetricsF& fm)
{
    QChar widest = u'0';
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (fm.horizontalAdvance(QChar(d)) > fm.horizontalAdvance(widest))
            widest = QChar(d);
    // If 4 is the widest digit, both "11:17" and "20:35" are measured as "44:44" and come out
    // equally wide. The extra pixel in the result leaves room for rounding.
    QString measured = text;
    for (QChar& ch : measured)
        if (ch.isDigit())
            ch = widest;
    return static_cast<int>(std::ceil(fm.horizontalAdvance(measured))) + 1;
}

QString trafficText(const base::Number& bytes)
{
    const core::TrafficShow show = core::buildTrafficShow(bytes);
    return show.value + show.unit;
}

}  // namespace

// ---- HomeText

HomeText::HomeText(const l10n::Text& text, StyleRole style, QFont::Weight weight, ColorRole color,
                   double letterSpacing, QWidget* parent)
    : QWidget(parent), style_(style), weight_(weight), color_(color), letterSpacing_(letterSpacing)
{
    // With a fixed policy the layout gives the widget exactly its size hint, so text changes reach
    // the layout only through updateGeometry.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(text);
}

// Shows the text at once, then registers a getter and a setter for it. Updates made through the
// setter pass through showText too, so they get the same size check and repaint.
void HomeText::setText(const l10n::Text& text)
{
    showText(text);
    widgets::followText(
        this, "text", text, [this] { return text_; }, [this](const QString& next) { showText(next); });
}

void HomeText::showText(const QString& text)
{
    if (text == text_)
        return;
    // Measured before text_ changes, because sizeHint reads it. With steady digits, going from
    // "00:00:09" to "00:00:10" leaves the hint alone, so the text is repainted without a new
    // layout pass.
    const QSize before = sizeHint();
    text_ = text;
    if (sizeHint() != before)
        updateGeometry();
    // The underlay hears of the change before the repaint is requested, since paintEvent asks it
    // first.
    if (steadyDigits_)
        underlay_.ownChange();
    update();
}

// Turning the mode off also gives up the underlay, which only steady text uses. The width rule
// differs between the modes, so the layout has to measure again.
void HomeText::setSteadyDigits(bool on)
{
    steadyDigits_ = on;
    if (!on)
        underlay_.release();
    updateGeometry();
}

// Looked up in the theme at each call, so a theme change needs no stored font to be refreshed. A
// letter spacing of 0 means the style keeps its own.
QFont HomeText::font() const
{
    widgets::TextStyle style = Theme::of(this).text.*style_;
    style = style.withWeight(weight_);
    if (letterSpacing_ > 0)
        style.letterSpacing = letterSpacing_;
    return style.font();
}

// The height comes from the style's line height and not from the glyphs, so it does not depend on
// the text, and an empty text still takes up a full line.
QSize HomeText::sizeHint() const
{
    const QFontMetricsF fm(font());
    const double line = (Theme::of(this).text.*style_).lineHeight;
    return {steadyDigits_ ? steadyWidth(text_, fm) : static_cast<int>(std::ceil(fm.horizontalAdvance(text_))) + 1,
            static_cast<int>(std::ceil(line))};
}

void HomeText::paintEvent(QPaintEvent*)
{
    // A false result means this paint is skipped entirely and nothing may be drawn. Text without
    // steady digits never asks.
    if (steadyDigits_ && !underlay_.beginPaint())
        return;
    QPainter p(this);
    // Qt does not clear the background of a widget with this attribute, so the stored pixmap must
    // go down first, or the old digits would show through the new ones.
    if (testAttribute(Qt::WA_OpaquePaintEvent))
        p.drawPixmap(0, 0, underlay_.pixmap());
    p.setRenderHint(QPainter::TextAntialiasing);
    const ColorScheme& c = Theme::of(this).colors;
    const QColor color = c.*color_;
    p.setPen(color.isValid() ? color : c.onSurface);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text_);
}

void HomeText::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    underlay_.release();
}

// ---- NetworkSpeedCard

NetworkSpeedCard::NetworkSpeedCard(DashboardPageState& state, QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Only the newest sample matters. An empty list, as before the first measurement, counts as a
    // default Traffic instead of reading a last element that does not exist.
    state.container().bindSelect(
        this, storage::trafficsProvider,
        [](const base::FixedList<core::Traffic>& list) { return list.empty() ? core::Traffic{} : list.last(); },
        [this](const core::Traffic& t) { showSample(trafficText(t.down), trafficText(t.up)); });
}

void NetworkSpeedCard::setWide(bool wide)
{
    if (wide == wide_)
        return;
    wide_ = wide;
    updateGeometry();
    update();
}

QFont NetworkSpeedCard::figureFont() const
{
    return Theme::of(this).text.bodyMedium.withWeight(QFont::Medium).font();
}

// Lays out icon, figure, gap, icon, figure as one block and centres it. In a card 200 wide, a
// block of 180 starts at left = 10. The strings are parameters, so a row can be computed for any
// pair of figures.
NetworkSpeedCard::Row NetworkSpeedCard::row(const QString& down, const QString& up) const
{
    const QFontMetricsF fm(figureFont());
    Row r{{steadyWidth(down, fm), steadyWidth(up, fm)}, 0};
    const int content = 2 * (iconSize + iconGap) + r.figure[0] + partsGap() + r.figure[1];
    r.left = (width() - content) / 2;
    return r;
}

// Part 0 is the download figure and part 1 the upload figure. The rectangle covers only the
// number; paintEvent places the icon to its left by stepping back over the icon gap and size.
QRect NetworkSpeedCard::figureRect(int part) const
{
    const Row r = row(down_, up_);
    int x = r.left + iconSize + iconGap;
    if (part == 1)
        x += r.figure[0] + partsGap() + iconSize + iconGap;
    return {x, 0, r.figure[part], height()};
}

void NetworkSpeedCard::showSample(const QString& down, const QString& up)
{
    if (down == down_ && up == up_)
        return;
    // The size hint, the row and both rectangles depend on down_ and up_, so they have to be taken
    // before the new strings are stored.
    const QSize before = sizeHint();
    const Row was = row(down_, up_);
    const QRect wasRects[2] = {figureRect(0), figureRect(1)};
    const bool changed[2] = {down != down_, up != up_};
    down_ = down;
    up_ = up;
    underlay_.ownChange();
    if (sizeHint() != before)
        updateGeometry();
    const Row now = row(down_, up_);
    // A changed width of either figure shifts its neighbours and icons, so the whole card is
    // repainted. Otherwise the old rectangles are still right, and only the figure whose text
    // changed is repainted, without its icon.
    if (now.left != was.left || now.figure[0] != was.figure[0] || now.figure[1] != was.figure[1]) {
        update();  // the row moved within the card
        return;
    }
    for (int part = 0; part < 2; ++part)
        if (changed[part])
            update(wasRects[part]);
}

QSize NetworkSpeedCard::sizeHint() const
{
    const QFontMetricsF fm(figureFont());
    // As wide as the widest figure of any unit, so a new sample never
    // changes the layout around.
    int widest = 0;
    // A value just below 1024 gives a long figure in its unit. Multiplying by 1024 in each of the
    // five passes moves it up one unit, from 1023.9 bytes to 1023.9 * 1024 = 1048473.6 bytes and
    // so on.
    double bytes = 1023.9;
    for (int unit = 0; unit < 5; ++unit, bytes *= 1024)
        widest = std::max(widest, steadyWidth(trafficText(base::Number(bytes)), fm));
    const int content = 2 * (iconSize + iconGap) + partsGap();
    const int line = static_cast<int>(std::ceil(Theme::of(this).text.bodyMedium.lineHeight));
    // Twice the widest figure reserves the same room for both parts. Should the current figures
    // together be wider than that, their own widths win, so they are not cut off.
    return {content + std::max(2 * widest, steadyWidth(down_, fm) + steadyWidth(up_, fm)), std::max(iconSize, line)};
}

void NetworkSpeedCard::paintEvent(QPaintEvent*)
{
    if (!underlay_.beginPaint())
        return;
    QPainter p(this);
    if (testAttribute(Qt::WA_OpaquePaintEvent))
        p.drawPixmap(0, 0, underlay_.pixmap());
    const ColorScheme& c = Theme::of(this).colors;
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(figureFont());
    const QString texts[2] = {down_, up_};
    const core::IconCode icons[2] = {downloadIcon, uploadIcon};
    const QColor tints[2] = {c.primary, c.error};
    const int iconTop = (height() - iconSize) / 2;
    for (int part = 0; part < 2; ++part) {
        const QRect figure = figureRect(part);
        // The icons are drawn from the same rectangles that showSample invalidates, so drawing and
        // partial repaint cannot drift apart.
        widgets::paintIcon(p, icons[part], QRectF(figure.left() - iconGap - iconSize, iconTop, iconSize, iconSize),
                           tints[part]);
        p.setPen(c.onSurface);
        p.drawText(figure, Qt::AlignCenter, texts[part]);
    }
}

void NetworkSpeedCard::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    underlay_.release();
}

// ---- OutboundModeSelector

OutboundModeSelector::OutboundModeSelector(DashboardPageState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    // Without tracking, move events arrive only while a button is held, and the hover highlight
    // would not follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OutboundModeSelector::setWide(bool wide)
{
    if (wide == wide_)
        return;
    wide_ = wide;
    updateGeometry();
    update();
}

// A repaint is enough, because the segments reserve room for the check whether selected or not. A
// mode found in neither segment leaves both unmarked.
void OutboundModeSelector::setMode(core::Mode mode)
{
    mode_ = mode;
    update();
}

// Padding on one side, across and down; the size calculations count it twice.
QSize OutboundModeSelector::segmentPadding() const
{
    return wide_ ? QSize(28, 14) : QSize(24, 12);
}

QString OutboundModeSelector::label(int i) const
{
    const l10n::LocalizedMessages m;
    return modes[i] == core::Mode::rule ? m.rule() : m.global();
}

double OutboundModeSelector::segmentWidth() const
{
    const QFontMetricsF fm(Theme::of(this).text.labelLarge.font());
    double widest = 0;
    for (int i = 0; i < 2; ++i)
        widest = std::max(widest, fm.horizontalAdvance(label(i)));
    // Room for the check beside every label, so the segments keep one width.
    return std::ceil(widest) + 18 + widgets::spacing::s + 2.0 * segmentPadding().width();
}

// The two extra pixels in each direction are the border. segmentRect starts at 1 for the same
// reason: segments 100 wide lie at 1 and 101 in a widget 202 wide.
QSize OutboundModeSelector::sizeHint() const
{
    const double line = Theme::of(this).text.labelLarge.lineHeight;
    return {static_cast<int>(2 * segmentWidth()) + 2,
            static_cast<int>(std::ceil(line)) + 2 * segmentPadding().height() + 2};
}

QRect OutboundModeSelector::segmentRect(int i) const
{
    const int w = static_cast<int>(segmentWidth());
    return {1 + i * w, 1, w, height() - 2};
}

void OutboundModeSelector::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& t = Theme::of(this);
    const ColorScheme& c = t.colors;
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    constexpr double radius = 12;
    QPainterPath shape;
    shape.addRoundedRect(outer, radius, radius);
    for (int i = 0; i < 2; ++i) {
        const QRectF seg = segmentRect(i);
        QPainterPath part;
        part.addRect(seg);
        // Cuts the segment's rectangle to the rounded outline, so the selection and hover fills do
        // not spill over the corners.
        part = part.intersected(shape);
        if (modes[i] == mode_) {
            const QColor tone = c.surfaceContainerHigh.isValid() ? c.surfaceContainerHigh : c.surface;
            p.fillPath(part, withAlpha(tone, 0.4));
        }
        if (hovered_ == i)
            p.fillPath(part, withAlpha(c.onSurface, widgets::stateLayer::hover));
        p.setFont(t.text.labelLarge.font());
        const QFontMetricsF fm(p.font());
        const QString text = label(i);
        const bool selected = modes[i] == mode_;
        const double textWidth = fm.horizontalAdvance(text);
        // The check counts only for the selected segment, so check and label are centred together
        // there, while the other label is centred alone.
        const double content = textWidth + (selected ? 18 + widgets::spacing::s : 0);
        double x = seg.center().x() - content / 2;
        if (selected) {
            widgets::paintIcon(p, checkIcon, QRectF(x, seg.center().y() - 9, 18, 18), c.onSurfaceVariant);
            x += 18 + widgets::spacing::s;
        }
        p.setPen(c.onSurfaceVariant);
        p.drawText(QRectF(x, seg.top(), textWidth + 1, seg.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    // Outline and divider come last, on top of the fills that would otherwise cover their inner
    // edge.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(c.outlineVariant, 0.3), 1));
    p.drawPath(shape);
    const double mid = segmentRect(1).left();
    p.drawLine(QPointF(mid, outer.top()), QPointF(mid, outer.bottom()));
}

// Acts on the release position alone; a click on the border hits neither segment and does nothing.
// The mark is not moved here: mode_ changes when the stored mode comes back through setMode.
void OutboundModeSelector::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < 2; ++i) {
        if (segmentRect(i).contains(event->position().toPoint())) {
            state_.selectMode(modes[i]);
            return;
        }
    }
}

void OutboundModeSelector::mouseMoveEvent(QMouseEvent* event)
{
    int at = -1;
    for (int i = 0; i < 2; ++i)
        if (segmentRect(i).contains(event->position().toPoint()))
            at = i;
    // Repaints only when the pointer enters another segment, not on each move inside one. The
    // value -1 stands for no segment.
    if (at != hovered_) {
        hovered_ = at;
        update();
    }
}

// No move event arrives once the pointer has left, so the highlight has to be cleared here.
void OutboundModeSelector::leaveEvent(QEvent*)
{
    hovered_ = -1;
    update();
}

// ---- QuickConnectButton

QuickConnectButton::QuickConnectButton(DashboardPageState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // These are the narrow sizes setWide uses, so the button is right before the first width is
    // applied.
    power_ = new ConnectPowerButton(160, 64, false);
    column->addWidget(power_, 0, Qt::AlignHCenter);
    startedGap_ = fixedGap(1, 15);
    column->addWidget(startedGap_, 0, Qt::AlignHCenter);
    runTime_ = new HomeText(QString(), &TextTheme::headlineSmall, QFont::DemiBold, &ColorScheme::onSurface, 1.2);
    runTime_->setSteadyDigits(true);
    column->addWidget(runTime_, 0, Qt::AlignHCenter);
    speedGap_ = fixedGap(1, 10);
    column->addWidget(speedGap_, 0, Qt::AlignHCenter);
    speed_ = new NetworkSpeedCard(state);
    column->addWidget(speed_, 0, Qt::AlignHCenter);
    stoppedGap_ = fixedGap(1, 12);
    column->addWidget(stoppedGap_, 0, Qt::AlignHCenter);
    hint_ = new HomeText(l10n::LocalizedMessages().openConnect(), &TextTheme::titleMedium, QFont::Medium,
                         &ColorScheme::onSurfaceVariant);
    column->addWidget(hint_, 0, Qt::AlignHCenter);
    // Reads the button's state at the tap and passes it on. The button is not switched here; that
    // happens when a new run time arrives in setRunTime.
    connect(power_, &ConnectPowerButton::tapped, this, [this] { state_.tapPowerButton(power_->isStart()); });
    // Starts in the stopped look, so the run time and the hint are not both visible before the
    // first value arrives.
    setRunTime(std::nullopt);
}

void QuickConnectButton::setWide(bool wide)
{
    power_->setSizes(wide ? 180 : 160, wide ? 72 : 64);
    speed_->setWide(wide);
}

// The presence of a value decides, not its size: 0 ms is already started, and only an empty
// optional is stopped. The two groups, gaps included, are shown in turn, so hidden parts leave no
// space behind. When stopped, the old run time text stays in its hidden label until the next start
// replaces it.
void QuickConnectButton::setRunTime(std::optional<std::int64_t> ms)
{
    const bool started = ms.has_value();
    power_->setStart(started);
    if (started)
        runTime_->setText(formatRunTime(*ms));
    for (QWidget* w : {startedGap_, static_cast<QWidget*>(runTime_), speedGap_, static_cast<QWidget*>(speed_)})
        w->setVisible(started);
    stoppedGap_->setVisible(!started);
    hint_->setVisible(!started);
}

// ---- HomeStatusSection

HomeStatusSection::HomeStatusSection(DashboardPageState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The visible parts sit in a widget of their own, so refresh can hide them while the section
    // stays in the page's layout.
    content_ = new QWidget(this);
    outer->addWidget(content_, 0, Qt::AlignHCenter);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    quick_ = new QuickConnectButton(state);
    column->addWidget(quick_, 0, Qt::AlignHCenter);
    gap_ = fixedGap(1, 16);
    column->addWidget(gap_, 0, Qt::AlignHCenter);
    selector_ = new OutboundModeSelector(state);
    column->addWidget(selector_, 0, Qt::AlignHCenter);

    rx::Container& c = state.container();
    // The bindings come after the children are built, because their handlers use content_, quick_
    // and selector_.
    c.bind(this, storage::initProvider, [this](bool on) {
        initialised_ = on;
        refresh();
    });
    // Reduced to a yes or no, since the section only needs to know whether there is a profile at
    // all.
    c.bindSelect(this, storage::profilesProvider, [](const storage::Profiles& list) { return !list.empty(); },
                 [this](const bool& any) {
                     hasProfiles_ = any;
                     refresh();
                 });
    c.bind(this, storage::runTimeProvider, [this](const std::optional<std::int64_t>& ms) { quick_->setRunTime(ms); });
    c.bindSelect(this, storage::patchClashConfigProvider, [](const core::ClashConfig& r) { return r.mode; },
                 [this](const core::Mode& mode) { selector_->setMode(mode); });
}

void HomeStatusSection::setWide(bool wide)
{
    quick_->setWide(wide);
    selector_->setWide(wide);
}

// At a spacing unit of 8 the gap is 16, the height it was created with.
void HomeStatusSection::setSpacing(double spacing)
{
    gap_->setFixedHeight(static_cast<int>(std::lround(2 * spacing)));
}

bool HomeStatusSection::isShown() const
{
    return initialised_ && hasProfiles_;
}

// Called from both bindings, as either condition may change first. With initialisation done but no
// profile, the content stays hidden until one is added, and it disappears again when the last one
// is removed.
void HomeStatusSection::refresh()
{
    content_->setVisible(isShown());
    updateGeometry();
}

}  // namespace corvanta::views
