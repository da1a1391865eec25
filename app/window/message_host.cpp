/*
 * Queues short messages and shows them as cards over the content, one after another. A new message
 * joins the waiting queue; showNext takes the front one when nothing is showing, arms its timer
 * and hands the new list to setDisplayed, which brings the card into line and then signals. A
 * message ends by its timer, a swipe or its button, and these paths meet in removeMessage, which
 * moves on to the next. Two cards can overlap for a moment, the entering and the leaving one, both
 * driven by one transition controller.
 */
#include "window/message_host.h"

#include <array>
#include <cmath>
#include <map>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRandomGenerator>
#include <QTextLayout>
#include <QVBoxLayout>

#include "base/log.h"
#include "base/scheduler.h"
#include "storage/global_state.h"
#include "storage/navigation_state.h"
#include "widgets/animation_controller.h"
#include "widgets/button.h"
#include "widgets/shadow.h"
#include "widgets/theme.h"
#include "widgets/transition_effect.h"

namespace corvanta::window {

using namespace std::chrono_literals;
using widgets::Theme;

namespace {

// The card's look; the numbers live here once.
struct MessageCardStyle {
    int maxWidth = 400, minWidth = 120;
    int windowMargin = 16;  // from the window's end edge
    int topGap = 8;         // below the overlay offset
    // The widget is larger than the painted box by this much on every side, to leave room for the
    // shadow. Sizes add it and placement takes it off again.
    int shadowMargin = 6;
    int horizontalPadding = 16;
    int verticalPadding = 12;
    int actionGap = 12;
    int maxLines = 3;
    double radius = widgets::radius::medium;
    int depth = widgets::elevation::level2;
    double swipeShare = 0.4;  // of the card's width, to dismiss
};
const MessageCardStyle cardStyle;

// The window's top inset: the system draws nothing over the content here.
constexpr double windowTopInset = 0;

widgets::ButtonStyle actionStyle()
{
    return widgets::ButtonStyle::tonal().compact();
}

}  // namespace

QString newMessageId()
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::array<unsigned char, 16> bytes{};
    // Each word yields four bytes, lowest first: byte 5 is bits 8 to 15 of words[1].
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
    // The high half of byte 6 carries the version, so 0xA7 becomes 0x47.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    // The top two bits of byte 8 carry the variant: 0xFF becomes 0xBF and 0x00 becomes 0x80, so
    // its first digit is 8, 9, a or b.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char digits[] = "0123456789abcdef";
    QString out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before these bytes give groups of 8, 4, 4, 4 and 12 digits: 32 digits and 4
        // dashes fill the 36 reserved.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += QLatin1Char('-');
        out += QLatin1Char(digits[bytes[i] >> 4]);
        out += QLatin1Char(digits[bytes[i] & 0x0F]);
    }
    return out;
}

// ---- MessageCard ------------------------------------------------------------

MessageCard::MessageCard(const core::CommonMessage& message, int maxWidth, QWidget* parent)
    : QWidget(parent), id_(message.id), text_(message.text), maxWidth_(maxWidth)
{
    if (message.actionState) {
        button_ = new widgets::Button(message.actionState->label, actionStyle(), this);
        connect(button_, &widgets::Button::clicked, this, &MessageCard::actionPressed);
    }
    resize(sizeHint());
}

// The width of the widest line as written, cut to the room the card leaves. A maximum of 400
// leaves 400 - 2 * (6 + 16) = 356, less the button and its gap when there is one. Rounded up, so a
// fraction of a pixel does not force a wrap, and at least 1, so the layout has a width to work
// with.
int MessageCard::textWidth() const
{
    const MessageCardStyle& s = cardStyle;
    const QFontMetricsF fm(Theme::of(this).text.bodyMedium.font());
    double natural = 0;
    for (const QString& line : text_.split(QLatin1Char('\n')))
        natural = std::max(natural, fm.horizontalAdvance(line));
    int room = maxWidth_ - 2 * (s.shadowMargin + s.horizontalPadding);
    if (button_)
        room -= button_->sizeHint().width() + s.actionGap;
    return std::max(1, std::min(room, static_cast<int>(std::ceil(natural))));
}

QStringList MessageCard::layoutLines(int width) const
{
    const QFont font = Theme::of(this).text.bodyMedium.font();
    QString text = text_;
    // QTextLayout breaks a line at this separator but not at a plain newline.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < cardStyle.maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const bool last = lines.size() == cardStyle.maxLines - 1;
        // The last permitted line takes all the text that remains, so the elision below can tell
        // that something was cut.
        QString part = last ? text.mid(line.textStart()) : text.mid(line.textStart(), line.textLength());
        // A separator left inside the joined rest would not draw as a break, so it becomes a
        // space.
        part.replace(QChar::LineSeparator, QLatin1Char(' '));
        if (last)
            part = QFontMetricsF(font).elidedText(part.trimmed(), Qt::ElideRight, width);
        lines << part.trimmed();
    }
    layout.endLayout();
    return lines;
}

// Changes the limit but not the size; the host reads sizeHint afterwards and sets the geometry
// itself.
void MessageCard::setMaxWidth(int maxWidth)
{
    if (maxWidth == maxWidth_)
        return;
    maxWidth_ = maxWidth;
    updateGeometry();
    update();
}

QStringList MessageCard::lines() const
{
    return layoutLines(textWidth());
}

QSize MessageCard::sizeHint() const
{
    const MessageCardStyle& s = cardStyle;
    const double lineHeight = Theme::of(this).text.bodyMedium.lineHeight;
    const int textHeight = static_cast<int>(std::ceil(std::max<qsizetype>(1, lines().size()) * lineHeight));
    // The taller of text and button decides the height; the other is centred in it.
    int inner = std::max(textHeight, button_ ? button_->sizeHint().height() : 0);
    int width = textWidth();
    if (button_)
        width += s.actionGap + button_->sizeHint().width();
    // Text 100 wide without a button gives 100 + 2 * (6 + 16) = 144.
    return {width + 2 * (s.shadowMargin + s.horizontalPadding), inner + 2 * (s.shadowMargin + s.verticalPadding)};
}

void MessageCard::resizeEvent(QResizeEvent*)
{
    if (!button_)
        return;
    const MessageCardStyle& s = cardStyle;
    const QSize b = button_->sizeHint();
    button_->setGeometry(width() - s.shadowMargin - s.horizontalPadding - b.width(), (height() - b.height()) / 2,
                         b.width(), b.height());
}

void MessageCard::paintEvent(QPaintEvent*)
{
    const MessageCardStyle& s = cardStyle;
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(s.shadowMargin, s.shadowMargin, -s.shadowMargin, -s.shadowMargin);
    widgets::paintShadow(p, box, s.radius, s.depth, theme.colors.shadow);
    QPainterPath path;
    path.addRoundedRect(box, s.radius, s.radius);
    // A dark surface shows elevation by lightness more than by shadow.
    p.fillPath(path, theme.dark() ? theme.colors.surfaceContainerHigh : theme.colors.surfaceContainerLow);

    const widgets::TextStyle& ts = theme.text.bodyMedium;
    p.setFont(ts.font());
    p.setPen(theme.colors.onSurface);
    const QStringList shown = lines();
    // Centres the block of lines, which matters when the button is taller than the text.
    const double top = box.top() + (box.height() - shown.size() * ts.lineHeight) / 2;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QRectF lineBox(box.left() + s.horizontalPadding, top + i * ts.lineHeight, textWidth(), ts.lineHeight);
        p.drawText(lineBox, Qt::AlignVCenter | Qt::AlignLeading, shown[i]);
    }
}

void MessageCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Taken in global coordinates, because the card moves under the pointer and local ones would
    // move with it. A set pressX_ also marks a drag in progress for the two handlers below.
    pressX_ = event->globalPosition().x();
    drag_ = 0;
    event->accept();
}

void MessageCard::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressX_)
        return QWidget::mouseMoveEvent(event);
    const double next = event->globalPosition().x() - *pressX_;
    // drag_ holds the whole pixels already moved, so fractions carry over between events: at 2.4
    // the card moves 2, and at 2.6 it moves 1 more, 3 in all.
    move(pos() + QPoint(static_cast<int>(std::lround(next - drag_)), 0));
    drag_ = std::round(next);
}

void MessageCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressX_)
        return QWidget::mouseReleaseEvent(event);
    const double moved = event->globalPosition().x() - *pressX_;
    pressX_.reset();
    // Counts in both directions and against the full widget width, shadow margins included: a card
    // 300 wide goes at 120 pixels. It is not moved back, so it fades where it was let go.
    if (std::abs(moved) >= width() * cardStyle.swipeShare) {
        emit swiped();
        return;
    }
    // A drag that fell short is undone by the pixels it moved.
    move(pos() - QPoint(static_cast<int>(drag_), 0));
    drag_ = 0;
}

// ---- MessageHost ------------------------------------------------------------

struct MessageHost::Impl {
    // The last entry is the one that has the card.
    std::vector<core::CommonMessage> displayed;
    std::deque<core::CommonMessage> waiting;
    // Keyed by message id. An entry lives as long as its message is on display, which
    // cancelMessage uses as its test.
    std::map<QString, base::TimerHandle> timers;
    // True from the moment showNext takes a message until removeMessage; it holds back the queue
    // meanwhile.
    bool showing = false;

    double topOffset = 56;
    bool followsLocal = false;
    // These turn null by themselves when a card is destroyed, so a late frame of the transition
    // finds no stale pointer.
    QPointer<MessageCard> current, previous;
    widgets::AnimationController* transition = nullptr;
};

MessageHost::MessageHost(QWidget* content, QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // Starts at 1.0, the finished state, as there is no card to bring in yet.
    d->transition = new widgets::AnimationController(widgets::durations::short2, this, 1.0);
    connect(d->transition, &widgets::AnimationController::valueChanged, this, [this](double t) {
        auto set = [](MessageCard* card, double opacity, double shift) {
            // The cast relies on syncView giving every card this effect before it becomes current.
            if (card)
                static_cast<widgets::TransitionEffect*>(card->graphicsEffect())->set(opacity, 1.0, {0, shift});
        };
        set(d->current, t, -cardStyle.topGap * (1 - t));
        set(d->previous, 1 - t, 0);
    });
    connect(d->transition, &widgets::AnimationController::statusChanged, this, [this](widgets::AnimationStatus s) {
        if (s == widgets::AnimationStatus::completed && d->previous)
            d->previous->deleteLater();
    });
    if (const auto& container = storage::globalState().container) {
        container->bind(this, storage::overlayTopOffsetProvider, [this](double offset) {
            // Once a local container is followed, this binding stays but its values are ignored.
            if (d->followsLocal)
                return;
            d->topOffset = offset;
            placeView();
        });
    }
}

MessageHost::~MessageHost()
{
    // The message host's disposal: no timer of it may fire afterwards, and
    // nothing of the view reaches the state while the children go.
    d->transition->disconnect(this);
    for (auto& [id, timer] : d->timers)
        timer.cancel();
    d->timers.clear();
    d->waiting.clear();
}

void MessageHost::followTopOffset(base::rx::Container& container)
{
    d->followsLocal = true;
    container.bind(this, storage::overlayTopOffsetProvider, [this](double offset) {
        d->topOffset = offset;
        placeView();
    });
}

void MessageHost::showAppMessage(const QString& text, std::optional<core::MessageActionState> actionState)
{
    // Queued even when the host is idle, so that showNext is the one way onto the screen and order
    // holds.
    d->waiting.push_back({.id = newMessageId(), .text = text, .duration = 3s, .actionState = std::move(actionState)});
    base::appLog(QStringLiteral("message: ") + text);
    showNext();
}

void MessageHost::showNext()
{
    // A message on display ends up calling here again through removeMessage, so nothing in the
    // queue is forgotten by returning.
    if (d->showing || d->waiting.empty())
        return;
    d->showing = true;
    core::CommonMessage m = d->waiting.front();
    d->waiting.pop_front();
    std::vector<core::CommonMessage> next = d->displayed;
    next.push_back(m);
    // A constant: the message's own duration is not read.
    const QString id = m.id;
    // Stored under the id, so that a swipe or button press can stop it before it fires.
    d->timers[id] = base::scheduler().singleShot(3s, [this, id] { removeMessage(id); });
    setDisplayed(std::move(next));
}

// Ends a displayed message, whether its time ran out or cancelMessage asked for it.
void MessageHost::removeMessage(const QString& id)
{
    if (auto it = d->timers.find(id); it != d->timers.end()) {
        it->second.cancel();
        d->timers.erase(it);
    }
    std::vector<core::CommonMessage> next;
    for (const core::CommonMessage& m : d->displayed)
        if (m.id != id)
            next.push_back(m);
    // Must come before showNext, which returns at once while this is set.
    d->showing = false;
    if (!d->waiting.empty()) {
        // Straight from one card to the next, without an empty frame between.
        d->displayed = std::move(next);
        // showNext publishes the list with the old message gone and the new one in, so listeners
        // get one signal for the swap.
        showNext();
        return;
    }
    setDisplayed(std::move(next));
}

// A waiting message is dropped without touching the view; a displayed one, known by its timer, is
// removed in full. An unknown id, or one already removed, does nothing.
void MessageHost::cancelMessage(const QString& id)
{
    std::erase_if(d->waiting, [&id](const core::CommonMessage& m) { return m.id == id; });
    if (d->timers.contains(id))
        removeMessage(id);
}

void MessageHost::setDisplayed(std::vector<core::CommonMessage> displayed)
{
    d->displayed = std::move(displayed);
    // The card is updated before the signal, so a listener that asks for card() sees the one that
    // matches the list.
    syncView();
    emit displayedChanged();
}

const std::vector<core::CommonMessage>& MessageHost::displayed() const { return d->displayed; }
const std::deque<core::CommonMessage>& MessageHost::waiting() const { return d->waiting; }
bool MessageHost::showing() const { return d->showing; }
MessageCard* MessageHost::card() const { return d->current; }

void MessageHost::syncView()
{
    const core::CommonMessage* last = d->displayed.empty() ? nullptr : &d->displayed.back();
    // The right card is already up, or none is wanted and none is there; restarting the transition
    // would make it flicker.
    if ((last && d->current && d->current->id() == last->id) || (!last && !d->current))
        return;
    // deleteLater, never delete: the card may be inside its own button's click.
    if (d->previous)
        d->previous->deleteLater();
    d->previous = d->current;
    d->current = nullptr;
    // The leaving card must not take a click or a drag meant for what is below it.
    if (d->previous)
        d->previous->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (last) {
        auto* card = new MessageCard(*last, cardMaxWidth(), this);
        card->setGraphicsEffect(new widgets::TransitionEffect(card));
        const QString id = last->id;
        // Copied for the connection, because the message leaves the list before the action runs.
        const base::Callback<void()> action = last->actionState ? last->actionState->action : base::Callback<void()>{};
        connect(card, &MessageCard::actionPressed, this, [this, id, action] {
            // Ends this message first, so one shown by the action need not wait for the pressed
            // card's three seconds.
            cancelMessage(id);
            if (action)
                action();
        });
        connect(card, &MessageCard::swiped, this, [this, id] { cancelMessage(id); });
        d->current = card;
        // Placed before it is shown, so it does not appear at a default position first.
        placeView();
        card->show();
        card->raise();
    }
    // Runs without a new card too; that is how the last message fades out.
    d->transition->reset();
    d->transition->forward();
}

int MessageHost::cardMaxWidth() const
{
    // The widget may reach into the window margin by its shadow, so a host 380 wide leaves 380 - 2
    // * 10 = 360. Below 140 the minimum of 120 wins, and the card may then stand over the margin.
    const int room = width() - 2 * (cardStyle.windowMargin - cardStyle.shadowMargin);
    return std::max(std::min(cardStyle.maxWidth, room), cardStyle.minWidth);
}

void MessageHost::placeView()
{
    if (!d->current)
        return;
    // The limit goes first, since the size hint wraps the text to it.
    d->current->setMaxWidth(cardMaxWidth());
    const QSize size = d->current->sizeHint();
    const int margin = cardStyle.windowMargin - cardStyle.shadowMargin;
    // The end edge is the left one in a right-to-left layout.
    const int x = layoutDirection() == Qt::RightToLeft ? margin : width() - margin - size.width();
    // With an offset of 56 the widget starts at 56 + 8 - 6 = 58 and its painted box at 64, the
    // full gap below the offset.
    const int y = static_cast<int>(d->topOffset + windowTopInset + cardStyle.topGap) - cardStyle.shadowMargin;
    d->current->setGeometry(x, y, size.width(), size.height());
}

void MessageHost::resizeEvent(QResizeEvent*)
{
    placeView();
}

MessageHost* MessageHost::of(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* host = qobject_cast<MessageHost*>(w))
            return host;
    return nullptr;
}

void showCommonMessage(QWidget* context, const QString& text, std::optional<core::MessageActionState> actionState)
{
    if (auto* host = MessageHost::of(context))
        host->showAppMessage(text, std::move(actionState));
}

void showGlobalMessage(const QString& text, std::optional<core::MessageActionState> actionState)
{
    if (text.isEmpty())
        return;
    auto* context = qobject_cast<QWidget*>(storage::globalState().navigatorKey.data());
    if (context)
        showCommonMessage(context, text, std::move(actionState));
}

}  // namespace corvanta::window
