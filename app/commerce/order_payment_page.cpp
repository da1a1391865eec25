/*
 * Builds the order payment page and the plan change dialog on top of OrderPaymentState, which
 * holds the order, the payment methods and the flags. The page's frame is made once; the state's
 * changed signal then makes rebuild() replace the whole body with a spinner, an error with a retry
 * button, or the order content. Clicks go back to the state, which signals again. Colours are
 * passed as functions of the theme instead of fixed values. The dialog hands its answer to its
 * route, and confirmPlanChange() returns it as an optional bool.
 */
#include "commerce/order_payment_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "base/coro.h"
#include "commerce/money.h"
#include "commerce/page_look.h"
#include "commerce/themed_box.h"
#include "commerce/themed_text.h"
#include "l10n/localized_messages.h"
#include "widgets/button.h"
#include "widgets/dialog_route.h"
#include "widgets/icon_button.h"
#include "widgets/icons.h"
#include "widgets/locale_texts.h"
#include "widgets/modal_route.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/page_scaffold.h"
#include "widgets/progress.h"
#include "widgets/remote_image.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

using account::PaymentMethod;
using widgets::ColorScheme;
using widgets::TextStyle;
using widgets::TextTheme;
using widgets::Theme;

namespace {

constexpr widgets::IconCode methodIcon = 0xE481, checkIcon = 0xE159, alertIcon = 0xF816;

using ColorFn = std::function<QColor(const Theme&)>;

// The order page's texts wrap; row() keeps a value on one line.
class WrappedText : public ThemedText {
public:
    WrappedText(const l10n::Text& text, TextStyle TextTheme::*style, ColorFn color, bool bold = false,
                QWidget* parent = nullptr)
        : ThemedText(text, style, std::move(color), bold, parent)
    {
        setWordWrap(true);
    }
};

// Wraps a constant for places that expect a theme function. The top byte of rgb is the alpha, so
// it has to be given: 0xFF4CAF50 is opaque, 0x004CAF50 would be invisible.
ColorFn fixed(QRgb rgb)
{
    return [rgb](const Theme&) { return QColor::fromRgba(rgb); };
}

using Box = ThemedBox;

widgets::MaterialIcon* icon(widgets::IconCode code, int size, ColorFn color, QWidget* parent)
{
    return new ThemedIcon(code, size, std::move(color), parent);
}

// The method's picture, or the payment icon when it has none or it fails.
class MethodIcon : public QWidget {
public:
    MethodIcon(const std::optional<QString>& url, QWidget* parent) : QWidget(parent)
    {
        setFixedSize(32, 32);
        if (url && !url->isEmpty()) {
            image_ = widgets::remoteImageLoader().load(*url, QSize(64, 64));
            // The image is shared and can outlive this widget; with this as the context, the
            // connection ends when the widget does.
            connect(image_.get(), &widgets::RemoteImage::changed, this, [this] { update(); });
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (image_ && image_->isLoaded()) {
            // Fits the picture inside the square without distorting it and centres what is left: a
            // 64 by 32 picture becomes 32 by 16, drawn 8 below the top.
            const QSize s = image_->image().size().scaled(size(), Qt::KeepAspectRatio);
            p.drawImage(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), image_->image());
            return;
        }
        // Nothing is drawn while loading, so the payment icon does not flash up before the
        // picture. It appears only without a picture or after a failure.
        if (image_ && image_->isLoading())
            return;
        widgets::paintIcon(p, methodIcon, QRectF(rect()), Theme::of(this).colors.primary);
    }

private:
    std::shared_ptr<widgets::RemoteImage> image_;
};

// A tile that runs onTap on a click.
class Tile : public Box {
public:
    Tile(ColorFn fill, ColorFn border, double width, std::function<void()> onTap, QWidget* parent)
        : Box(std::move(fill), 12, parent, std::move(border), width)
    {
        setOnTap(std::move(onTap));
        // methodTiles() finds the tiles by this name, so the two strings must stay equal.
        setObjectName(QStringLiteral("paymentMethodTile"));
    }
};

// Puts two widgets on one line: the left one takes the spare width and may wrap, the right one
// keeps its own width. The layout has no parent yet; the caller gives it one with addLayout().
QHBoxLayout* row(QWidget* left, QWidget* right)
{
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(widgets::spacing::s);
    r->addWidget(left, 1);
    r->addWidget(right, 0, Qt::AlignRight | Qt::AlignVCenter);
    // Undoes the wrapping that WrappedText turns on, so an amount is not broken over two lines. A
    // right widget that is no label is left as it is.
    if (auto* label = qobject_cast<QLabel*>(right)) {
        label->setWordWrap(false);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return r;
}

// A label and value row of the order card.
QHBoxLayout* infoRow(QWidget* parent, const l10n::Text& label, const l10n::Text& value, ColorFn valueColor = {},
                     bool bold = false)
{
    auto* l = new WrappedText(label, &TextTheme::bodyMedium, roleColor(&ColorScheme::onPrimaryContainer, 0.8), false,
                              parent);
    // An empty valueColor, the default, gives the value the full onPrimaryContainer colour, a step
    // stronger than its label at 0.8.
    auto* v = new WrappedText(value, &TextTheme::bodyMedium,
                              valueColor ? valueColor : roleColor(&ColorScheme::onPrimaryContainer), bold, parent);
    return row(l, v);
}

// The orange scale from 50, the lightest, to 900, the darkest. A number without its own case, 500
// among them, gets the colour of the default branch.
QColor orange(int shade)
{
    switch (shade) {
    case 50: return QColor::fromRgba(0xFFFFF3E0);
    case 100: return QColor::fromRgba(0xFFFFE0B2);
    case 200: return QColor::fromRgba(0xFFFFCC80);
    case 300: return QColor::fromRgba(0xFFFFB74D);
    case 400: return QColor::fromRgba(0xFFFFA726);
    case 600: return QColor::fromRgba(0xFFFB8C00);
    case 700: return QColor::fromRgba(0xFFF57C00);
    case 800: return QColor::fromRgba(0xFFEF6C00);
    case 900: return QColor::fromRgba(0xFFE65100);
    default: return QColor::fromRgba(0xFFFF9800);
    }
}

// Makes a theme function from two shades of orange. For example, shade(900, 50, 0.3) gives shade
// 900 at opacity 0.3 on a dark theme and an opaque shade 50 on a light one. The numbers are
// captured by value because the function is called after this one has returned.
ColorFn shade(int dark, int light, double darkOpacity = 1, double lightOpacity = 1)
{
    return [=](const Theme& t) {
        return t.dark() ? widgets::withAlpha(orange(dark), darkOpacity) : widgets::withAlpha(orange(light), lightOpacity);
    };
}

// Shared by the header and the dialog behind it, so that their top corners coincide.
constexpr double planDialogRadius = 16;

// The dialog's header: a diagonal orange gradient, the icon in a circle, the title.
class PlanChangeHeader : public QWidget {
public:
    PlanChangeHeader(QString title, QWidget* parent) : QWidget(parent), title_(std::move(title))
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // The size policy set in the constructor carries no height-for-width flag; without this
    // override the layout would not ask for the height of a wrapped title.
    bool hasHeightForWidth() const override { return true; }
    // Top margin, circle, gap, title and bottom margin: a title 28 high gives 20 + 44 + 8 + 28 +
    // 20 = 120. paintEvent() places the circle and the title with the same numbers, so change both
    // together.
    int heightForWidth(int width) const override { return 20 + 44 + 8 + titleRect(width).height() + 20; }
    QSize sizeHint() const override { return {380, heightForWidth(380)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const bool dark = Theme::of(this).dark();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
        gradient.setColorAt(0, orange(dark ? 700 : 400));
        gradient.setColorAt(1, orange(dark ? 900 : 600));
        QPainterPath path;
        // The rounded rectangle reaches 16 below the widget and the clip cuts that part off. Only
        // the top corners end up round, and the bottom edge meets the dialog's body straight.
        path.addRoundedRect(QRectF(0, 0, width(), height() + planDialogRadius), planDialogRadius, planDialogRadius);
        QPainterPath clip;
        clip.addRect(QRectF(rect()));
        p.fillPath(path.intersected(clip), gradient);
        const QColor fg = dark ? orange(100) : QColor(Qt::white);
        const QRectF circle((width() - 44) / 2.0, 20, 44, 44);
        p.setPen(Qt::NoPen);
        p.setBrush(dark ? widgets::withAlpha(orange(100), 0.15) : widgets::withAlpha(Qt::white, 0.2));
        p.drawEllipse(circle);
        // Taking 10 from each side of the 44 circle leaves 24 for the icon.
        widgets::paintIcon(p, warningIcon, circle.adjusted(10, 10, -10, -10), fg);
        p.setFont(titleFont());
        p.setPen(fg);
        // Uses the same flags and width as the measuring in titleRect(); otherwise the title could
        // wrap differently and run out of the height reserved for it.
        p.drawText(titleRect(width()).translated(0, 20 + 44 + 8), Qt::AlignHCenter | Qt::TextWordWrap, title_);
    }

private:
    QFont titleFont() const { return Theme::of(this).text.titleLarge.withWeight(QFont::Bold).font(); }
    QRect titleRect(int width) const
    {
        // Leaves 20 on either side and never drops below 1, so a very narrow widget still gives a
        // usable rectangle. The 1000 below is just room to measure in; only the measured height is
        // kept.
        const int inner = std::max(1, width - 40);
        const QRect b =
            QFontMetrics(titleFont()).boundingRect(QRect(0, 0, inner, 1000), Qt::AlignHCenter | Qt::TextWordWrap, title_);
        return QRect(20, 0, inner, b.height());
    }
    QString title_;
};

}  // namespace

// The column itself has no margins so that the header reaches the dialog's edges; the body below
// it brings its own 20. The two button colours that depend on the theme are left to paintEvent().
PlanChangeDialog::PlanChangeDialog(const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent), description_(description)
{
    setMaximumWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PlanChangeHeader(title, this));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 20, 20, 20);
    body->setSpacing(0);
    auto* warning = new Box(shade(900, 50, 0.3), 12, this, shade(700, 200, 0.5));
    auto* warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(16, 16, 16, 16);
    warningRow->setSpacing(12);
    // A radius of 15 on a side of 30 makes the box a circle, and margins of 6 leave exactly 18 for
    // the icon.
    auto* circle = new Box(shade(800, 100, 0.4), 15, warning);
    circle->setFixedSize(30, 30);
    auto* circleLayout = new QHBoxLayout(circle);
    circleLayout->setContentsMargins(6, 6, 6, 6);
    circleLayout->addWidget(icon(alertIcon, 18, shade(300, 700), circle));
    warningRow->addWidget(circle, 0, Qt::AlignTop);
    auto* text = new WrappedText(description, &TextTheme::bodyMedium, shade(200, 800), false, warning);
    text->setObjectName(QStringLiteral("planChangeDescription"));
    warningRow->addWidget(text, 1);
    body->addWidget(warning);
    body->addSpacing(20);

    widgets::ButtonStyle confirmStyle = widgets::ButtonStyle::elevated();
    confirmStyle.height = 52;
    confirmStyle.radius = 12;
    confirm_ = new widgets::Button(QString(), confirmStyle, this);
    confirm_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    body->addWidget(confirm_);
    body->addSpacing(12);
    widgets::ButtonStyle cancelStyle = widgets::ButtonStyle::text();
    cancelStyle.height = 44;
    cancelStyle.radius = 12;
    cancel_ = new widgets::Button(QString(), cancelStyle, this);
    cancel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    body->addWidget(cancel_);
    column->addLayout(body);

    const l10n::LocalizedMessages m;
    confirm_->setText(m.confirmChangePlan());
    cancel_->setText(m.cancel());
    // The dialog does not close itself: it passes the answer to the route it is shown in. Outside
    // a route, Route::of() gives null and the click has no effect.
    connect(confirm_, &QAbstractButton::clicked, this, [this] {
        if (widgets::Route* route = widgets::Route::of(this))
            route->closeWith(true);
    });
    // Answers with false, which the awaiting caller can tell apart from an optional without a
    // value.
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        if (widgets::Route* route = widgets::Route::of(this))
            route->closeWith(false);
    });
}

QSize PlanChangeDialog::sizeHint() const
{
    return {380, heightForWidth(380)};
}

int PlanChangeDialog::heightForWidth(int width) const
{
    // The height the layout wants at this width, but at most 480: content that wants 520 is still
    // reported as 480.
    return std::min(480, layout()->totalHeightForWidth(width));
}

// Draws the dialog's rounded surface and matches the buttons to the current theme. The header is a
// child, so its gradient is painted over the top of this surface.
void PlanChangeDialog::paintEvent(QPaintEvent*)
{
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), planDialogRadius, planDialogRadius);
    p.fillPath(path, theme.colors.surfaceContainerHigh);
    // The buttons' own colours: orange on both themes.
    const bool dark = theme.dark();
    // Works on a copy of the style and sets it only if a colour really differs, so a repaint under
    // an unchanged theme leaves the button alone.
    widgets::ButtonStyle confirm = confirm_->buttonStyle();
    confirm.background = orange(dark ? 700 : 600);
    confirm.foreground = dark ? orange(50) : QColor(Qt::white);
    if (confirm.background != confirm_->buttonStyle().background || confirm.foreground != confirm_->buttonStyle().foreground)
        confirm_->setButtonStyle(confirm);
    widgets::ButtonStyle cancel = cancel_->buttonStyle();
    cancel.foreground = widgets::withAlpha(theme.colors.onSurface, 0.7);
    if (cancel.foreground != cancel_->buttonStyle().foreground)
        cancel_->setButtonStyle(cancel);
}

// The texts are taken by value on purpose. confirmPlanChange() stores the task and awaits it in a
// later statement, when the temporaries it passed are already gone; references to them would
// dangle.
QCoro::Task<std::optional<bool>> showPlanChangeDialog(QWidget* context, QString title, QString description)
{
    auto build = [title, description]() -> QWidget* { return new PlanChangeDialog(title, description); };
    auto task = widgets::showAnimatedDialog<bool>(context, build, true);
    auto answer = co_await task;
    co_return answer;
}

QCoro::Task<std::optional<bool>> OrderPaymentState::confirmPlanChange()
{
    const l10n::LocalizedMessages m;
    // A missing order or a missing surplus counts as 0, so the text for a surplus appears only
    // when the loaded order has an amount above 0.
    const bool surplus = orderDetail && orderDetail->surplusAmount.value_or(0) > 0;
    auto task = showPlanChangeDialog(page_, m.changePlanConfirmTitle(),
                                     surplus ? m.changePlanConfirm() : m.changePlanConfirmDesc());
    const std::optional<bool> answer = co_await task;
    co_return answer;
}

// Builds the fixed parts first, since rebuild() uses the two refresh widgets and hostLayout_
// without checking them. The state is a child of the page and shares its lifetime.
OrderPaymentPage::OrderPaymentPage(OrderPaymentArgs args, OrderPaymentServices services, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("orderPaymentPage"));
    state_ = new OrderPaymentState(std::move(args), std::move(services), this);
    const l10n::LocalizedMessages m;

    auto* actions = new QWidget;
    auto* actionsRow = new QHBoxLayout(actions);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    refresh_ = new widgets::IconButton(refreshIcon, widgets::IconButtonStyle::standard(), actions);
    widgets::setToolTip(refresh_, m.refresh());
    widgets::CircularProgressStyle ring;
    ring.diameter = 20;
    ring.stroke = 2;
    refreshing_ = new widgets::CircularProgress(ring, actions);
    refreshing_->setFixedSize(40, 40);
    actionsRow->addWidget(refresh_);
    actionsRow->addWidget(refreshing_);
    // The button and the ring share one place in the title bar; rebuild() shows one or the other
    // by isRefreshing.
    refreshing_->hide();
    connect(refresh_, &QAbstractButton::clicked, this,
            [this] { base::detach(state_->refreshOrderPage(), "order refresh"); });

    auto* host = new QWidget;
    hostLayout_ = new QVBoxLayout(host);
    hostLayout_->setContentsMargins(0, 0, 0, 0);

    widgets::PageScaffoldOptions options;
    options.title = m.orderPayment();
    // Hands over the one widget made above instead of building a new one, so refresh_ and
    // refreshing_ keep pointing at what is on screen.
    options.actions.push_back([actions](QWidget* parent) {
        actions->setParent(parent);
        return actions;
    });
    options.body = host;
    // The scaffold keeps this callback, so it holds a guarded pointer, and popRequest() takes that
    // pointer rather than being called on a state that may be gone.
    QPointer<OrderPaymentState> state = state_;
    options.onPop = [state]() -> QCoro::Task<bool> { return OrderPaymentState::popRequest(state); };
    scaffold_ = new widgets::PageScaffold(std::move(options), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);

    // Connected before the load starts, because the load may signal before it first waits. The
    // direct rebuild() puts the initial state on screen without needing a signal.
    connect(state_, &OrderPaymentState::changed, this, &OrderPaymentPage::rebuild);
    rebuild();
    base::detach(state_->loadOrderPageData(), "order page");
}

OrderPaymentPage::~OrderPaymentPage()
{
    // The state is a child and is deleted only after this body, by the base class, so it can still
    // be called here.
    state_->disposeOrderPage();
}

// Gives the tiles in the order of the payment methods. The list is empty while loading, on an
// error and when there is no method, since tilesHost_ is null then.
QList<QWidget*> OrderPaymentPage::methodTiles() const
{
    QList<QWidget*> out;
    if (tilesHost_)
        out = tilesHost_->findChildren<QWidget*>(QStringLiteral("paymentMethodTile"), Qt::FindDirectChildrenOnly);
    return out;
}

// Replaces the whole body on each change instead of updating single widgets. Loading wins over an
// error, and an error over the content, so an error message hides an order that is already loaded.
void OrderPaymentPage::rebuild()
{
    refresh_->setVisible(!state_->isRefreshing);
    refreshing_->setVisible(state_->isRefreshing);

    // Read first, because buildContent() points scroll_ at the new area.
    const int scrollValue = scroll_ ? scroll_->verticalScrollBar()->value() : 0;
    QWidget* next = nullptr;
    // The old host goes away with the old body. Only buildPaymentMethodSection() sets it again,
    // and only when there are methods to show.
    tilesHost_ = nullptr;
    const l10n::LocalizedMessages m;
    if (state_->isLoading) {
        next = new QWidget;
        auto* l = new QVBoxLayout(next);
        l->addWidget(new widgets::CircularProgress(widgets::CircularProgressStyle::standard(), next), 0, Qt::AlignCenter);
    } else if (state_->errorMessage) {
        next = new QWidget;
        auto* l = new QVBoxLayout(next);
        l->setContentsMargins(widgets::spacing::l, 0, widgets::spacing::l, 0);
        // Together with the stretch after the button, this centres the message and the button
        // vertically.
        l->addStretch();
        auto* text = new WrappedText(*state_->errorMessage, &TextTheme::bodyMedium, roleColor(&ColorScheme::error),
                                     false, next);
        text->setAlignment(Qt::AlignCenter);
        l->addWidget(text);
        l->addSpacing(16);
        retry_ = new widgets::Button(m.retry(), widgets::ButtonStyle::elevated(), next);
        connect(retry_, &QAbstractButton::clicked, state_, &OrderPaymentState::retry);
        l->addWidget(retry_, 0, Qt::AlignHCenter);
        l->addStretch();
    } else {
        next = buildContent();
    }
    // This can run inside a click on a widget of the old body, such as the retry button. Deleting
    // it at once would destroy the sender during its own signal, so deletion waits for the event
    // loop, and hiding keeps the old body from sharing the layout with the new one meanwhile.
    if (current_) {
        current_->hide();
        current_->deleteLater();
    }
    current_ = next;
    hostLayout_->addWidget(next);
    if (scroll_)
        scroll_->verticalScrollBar()->setValue(scrollValue);
}

// Lays the order card, the methods, the pay button and the instructions in one scrolling column.
// The parts are built without a parent; the column's layout adopts them when they are added.
QWidget* OrderPaymentPage::buildContent()
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* l = new QVBoxLayout(column);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(0);
    l->addWidget(buildOrderInfoCard());
    l->addSpacing(24);
    l->addWidget(buildPaymentMethodSection());
    l->addSpacing(32);
    l->addWidget(buildPayButton());
    l->addSpacing(16);

    // Instructions.
    const l10n::LocalizedMessages m;
    auto* box = new Box([](const Theme& t) {
        return t.dark() ? widgets::withAlpha(QColor::fromRgba(0xFF424242), 0.5) : QColor::fromRgba(0xFFF5F5F5);
    }, 8, column);
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(12, 12, 12, 12);
    bl->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(icon(infoIcon, 16, roleColor(&ColorScheme::onSurface, 0.7), box));
    head->addWidget(
        new WrappedText(m.paymentInstructions(), &TextTheme::bodyMedium, roleColor(&ColorScheme::onSurface), true, box),
        1);
    bl->addLayout(head);
    bl->addSpacing(8);
    for (const l10n::Text& line : {m.paymentInstructions1(), m.paymentInstructions2(), m.paymentInstructions3()}) {
        bl->addWidget(
            new WrappedText(line, &TextTheme::bodySmall, roleColor(&ColorScheme::onSurface, 0.7), false, box));
        bl->addSpacing(4);
    }
    l->addWidget(box);
    // The column grows with the viewport because the area is resizable; the stretch takes the
    // extra height and keeps the cards at the top.
    l->addStretch();
    scroll->setWidget(column);
    // setWidget fills the column with the palette's window colour: the page's surface shows through instead.
    column->setAutoFillBackground(false);
    scroll_ = scroll;
    return scroll;
}

// Lists the order's figures from the original price through deductions and fee to the amount to
// pay. Rows taken from orderDetail are left out until it is there, while trade number, coupon and
// price come from the page's arguments.
QWidget* OrderPaymentPage::buildOrderInfoCard()
{
    const l10n::LocalizedMessages m;
    const OrderPaymentArgs& args = state_->args();
    const auto& detail = state_->orderDetail;
    auto* card = new Box(roleColor(&ColorScheme::primaryContainer), 12);
    card->setObjectName(QStringLiteral("orderInfoCard"));
    auto* l = new QVBoxLayout(card);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(0);
    l->addWidget(new WrappedText(m.orderInfo(), &TextTheme::titleMedium, roleColor(&ColorScheme::onPrimaryContainer),
                                 true, card));
    l->addSpacing(12);
    l->addLayout(infoRow(card, m.tradeNo(), args.tradeNo, {}, true));
    l->addSpacing(8);
    if (args.couponCode) {
        l->addLayout(infoRow(card, m.couponCode(), *args.couponCode, {}, true));
        l->addSpacing(8);
    }
    {
        // If the final price differs, say 1000 against 800, the 1000 is struck through, paler and
        // not bold. If the two are equal it is the valid price and stays bold at full strength.
        const bool changed = args.fullPrice != args.finalPrice;
        auto* label = new WrappedText(m.originalPrice(), &TextTheme::bodyMedium,
                                      roleColor(&ColorScheme::onPrimaryContainer, 0.8), false, card);
        auto* value = new WrappedText(formatAmount(args.fullPrice), &TextTheme::bodyMedium,
                                      roleColor(&ColorScheme::onPrimaryContainer, changed ? 0.7 : 1), !changed, card);
        if (changed)
            value->struck();
        l->addLayout(row(label, value));
    }
    if (detail) {
        using Label = l10n::Text (l10n::LocalizedMessages::*)() const;
        // One entry for each possible deduction. The label is a pointer to a member function, so
        // the loop can call it on m; only the first label gets a colon added.
        const struct {
            std::optional<std::int64_t> amount;
            Label label;
            bool colon;
        } deductions[] = {
            {detail->surplusAmount, &l10n::LocalizedMessages::oldPlanDeduction, true},
            {detail->discountAmount, &l10n::LocalizedMessages::couponDeduction, false},
            {detail->balanceAmount, &l10n::LocalizedMessages::balanceDeduction, false},
        };
        for (const auto& [amount, label, colon] : deductions) {
            // Absent, zero and negative amounts give no row: with a surplus of 500, no discount
            // and a balance of 0, only the surplus row appears.
            if (!amount || *amount <= 0)
                continue;
            l->addSpacing(8);
            const l10n::Text name
                = colon ? l10n::Text::composed([m, label] { return (m.*label)() + QLatin1Char(':'); }) : (m.*label)();
            l->addLayout(row(new WrappedText(name, &TextTheme::bodyMedium,
                                             roleColor(&ColorScheme::onPrimaryContainer, 0.8), false, card),
                             new WrappedText(QLatin1Char('-') + formatAmount(*amount), &TextTheme::bodyMedium,
                                             fixed(0xFF4CAF50), true, card)));
        }
        // The fee is the one figure that raises the price, hence the plus sign and the error
        // colour against the green minus rows.
        if (detail->handlingAmount && *detail->handlingAmount > 0) {
            l->addSpacing(8);
            l->addLayout(infoRow(card, m.handlingAmount(), QLatin1Char('+') + formatAmount(*detail->handlingAmount),
                                 roleColor(&ColorScheme::error)));
        }
    }
    if (showsAmountToPay(args, detail)) {
        l->addSpacing(8);
        auto* label = new WrappedText(l10n::Text::composed([m] { return m.amountToPay() + QLatin1Char(':'); }),
                                      &TextTheme::bodyMedium, roleColor(&ColorScheme::onSurface), false, card);
        // Calls computeAmountToPay() with the same three values as buildPayButton(), so the card
        // and the button show the same amount. Change the two calls together.
        auto* value = new WrappedText(formatAmount(computeAmountToPay(args, detail, state_->selectedMethod)),
                                      &TextTheme::titleSmall, roleColor(&ColorScheme::primary), true, card);
        value->setObjectName(QStringLiteral("amountToPay"));
        l->addLayout(row(label, value));
    }
    if (detail) {
        l->addSpacing(8);
        // Copied out of the order because the colour function below outlives this call, while
        // detail is only a reference into the state.
        const std::int64_t status = detail->status;
        l->addLayout(infoRow(card, m.status(), orderStatusName(status),
                             [status](const Theme& t) { return orderStatusTextColor(status, t.colors); }));
    }
    return card;
}

QWidget* OrderPaymentPage::buildPaymentMethodSection()
{
    const l10n::LocalizedMessages m;
    auto* section = new QWidget;
    auto* l = new QVBoxLayout(section);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(new WrappedText(m.selectPaymentMethod(), &TextTheme::titleMedium, roleColor(&ColorScheme::onSurface),
                                 true, section));
    l->addSpacing(12);
    // Returning early leaves tilesHost_ null, which methodTiles() reads as no tiles.
    if (state_->paymentMethods.empty()) {
        auto* notice = new Box(roleColor(&ColorScheme::errorContainer, 0.5), 12, section);
        notice->setObjectName(QStringLiteral("noPaymentMethodNotice"));
        auto* r = new QHBoxLayout(notice);
        r->setContentsMargins(16, 16, 16, 16);
        r->setSpacing(12);
        r->addWidget(icon(infoIcon, 24, roleColor(&ColorScheme::error), notice));
        r->addWidget(
            new WrappedText(m.noPaymentMethod(), &TextTheme::bodyMedium, roleColor(&ColorScheme::error), false, notice),
            1);
        l->addWidget(notice);
        return section;
    }
    // Has to exist before the loop: buildPaymentMethodTile() uses it as the parent of each tile,
    // and methodTiles() searches only its direct children.
    tilesHost_ = new QWidget(section);
    auto* list = new QVBoxLayout(tilesHost_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    for (const PaymentMethod& method : state_->paymentMethods)
        list->addWidget(buildPaymentMethodTile(method));
    l->addWidget(tilesHost_);
    return section;
}

QWidget* OrderPaymentPage::buildPaymentMethodTile(const PaymentMethod& method)
{
    // selectedMethod is optional; without a value it equals no method, so no tile is marked.
    const bool selected = state_->selectedMethod == method;
    QPointer<OrderPaymentState> state = state_;
    // The tap function keeps its own copy of the method, because the reference points into the
    // state's list, and that list can be replaced while the tile still exists. The state is held
    // by a guarded pointer for a similar reason.
    auto* tile = new Tile(
        selected ? roleColor(&ColorScheme::primaryContainer, 0.5) : roleColor(&ColorScheme::surfaceContainerLow),
        selected ? roleColor(&ColorScheme::primary) : roleColor(&ColorScheme::outline, 0.3), selected ? 2 : 1,
        [state, method] {
            if (state)
                state->selectMethod(method);
        },
        tilesHost_);
    auto* r = new QHBoxLayout(tile);
    r->setContentsMargins(16, 16, 16, 16);
    r->setSpacing(12);
    r->addWidget(new MethodIcon(method.icon, tile));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(
        new WrappedText(method.name, &TextTheme::titleSmall, roleColor(&ColorScheme::onSurface), true, tile));
    // The fee line and its gap are added only for a method that has a fee, so other tiles stay
    // lower.
    if (hasHandlingFee(method)) {
        texts->addSpacing(4);
        texts->addWidget(new WrappedText(l10n::Text::composed([method] { return handlingFeeText(method); }),
                                         &TextTheme::bodySmall, roleColor(&ColorScheme::onSurface, 0.7), false, tile));
    }
    r->addLayout(texts, 1);
    if (selected)
        r->addWidget(icon(checkIcon, 24, roleColor(&ColorScheme::primary), tile));
    return tile;
}

// Makes a new button for each rebuild, with the amount already worked into its text. A change of
// method therefore reaches the label only through the state's changed signal and rebuild().
QWidget* OrderPaymentPage::buildPayButton()
{
    const l10n::LocalizedMessages m;
    const bool empty = state_->paymentMethods.empty();
    widgets::ButtonStyle style = widgets::ButtonStyle::filled();
    style.height = 50;
    style.radius = 12;
    const QString amount
        = formatAmount(computeAmountToPay(state_->args(), state_->orderDetail, state_->selectedMethod));
    const l10n::Text text = empty ? m.noPaymentMethod() : l10n::Text::composed([m, amount] {
        return m.immediatelyPay() + QLatin1Char(' ') + amount;
    });
    pay_ = new widgets::Button(text, style);
    pay_->setObjectName(QStringLiteral("payButton"));
    pay_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Needs both a selection and a list that is not empty: a selection left over after the methods
    // have gone does not enable payment.
    pay_->setEnabled(state_->selectedMethod.has_value() && !empty);
    // The payment runs as a detached task of the state, not of the button, so a rebuild that
    // replaces the button does not end it.
    connect(pay_, &QAbstractButton::clicked, state_, [state = QPointer<OrderPaymentState>(state_)] {
        if (state)
            base::detach(state->payOrder(), "pay order");
    });
    return pay_;
}

// Opens the page on the navigator and finishes when the task from openPage() does. The builder
// owns args and services and copies them into the page it creates, so it does not depend on the
// caller's objects.
QCoro::Task<> openOrderPaymentPage(QWidget* context, OrderPaymentArgs args, OrderPaymentServices services)
{
    auto builder = [args = std::move(args), services = std::move(services)]() -> QWidget* {
        return new OrderPaymentPage(args, services);
    };
    auto task = widgets::openPage(context, builder);
    co_await task;
}

}  // namespace corvanta::commerce
