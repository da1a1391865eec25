/*
 * Builds a foldable form that redeems a gift-card code through the panel service. A click on the
 * header toggles the content, while the button and Enter both start submitGiftCard, which checks
 * the code, marks the section busy, awaits the endpoint and reports the outcome in a snack bar.
 * isSubmitting_ is the gate between the two ways in, and syncBusy mirrors it on the button. The
 * section can be destroyed while a request runs or inside onRedeemed_, so the coroutine checks
 * that it is still there before touching members again.
 */
#include "commerce/gift_card/gift_card_section.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "account/commerce_endpoints.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "account/records/client_config.h"
#include "base/coro.h"
#include "commerce/failure_text.h"
#include "commerce/knowledge/content_label.h"
#include "commerce/page_look.h"
#include "l10n/localized_messages.h"
#include "widgets/bottom_sheet.h"
#include "widgets/button.h"
#include "widgets/icon_button.h"
#include "widgets/text_field.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

using widgets::Button;
using widgets::ButtonStyle;
using widgets::ColorScheme;
using widgets::IconButton;
using widgets::TextField;
using widgets::TextTheme;
using widgets::showSnackBar;

namespace {

constexpr core::IconCode giftIcon = 0xEF2D;  // card_giftcard
constexpr core::IconCode expandMore = 0xE246;
constexpr core::IconCode expandLess = 0xE245;
constexpr core::IconCode clearIcon = 0xE16A;
constexpr core::IconCode redeemIcon = 0xE156;

// Reads the configuration anew at each call, with 0 when there is none, so giftCardEnabled and
// submitGiftCard treat a missing one alike.
std::int64_t currentExchange()
{
    const std::shared_ptr<const account::ClientConfig> config = account::currentClientConfig();
    return config ? config->exchange : 0;
}

}  // namespace

bool giftCardEnabled()
{
    return currentExchange() != 0;
}

GiftCardSection::GiftCardSection(bool enabled, std::function<void()> onRedeemed, account::PanelApiService* panel,
                                 QWidget* parent)
    : QWidget(parent)
    , enabled_(enabled)
    , onRedeemed_(std::move(onRedeemed))
    , panel_(panel)
{
    setObjectName(QStringLiteral("giftCardSection"));
    // A disabled section stops here with its child pointers still null, so setExpanded and
    // submitGiftCard test enabled_ before they use them.
    if (!enabled_) {
        setFixedSize(0, 0);
        hide();
        return;
    }
    const l10n::LocalizedMessages m;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new QWidget;
    header_->setObjectName(QStringLiteral("giftCardHeader"));
    header_->setCursor(Qt::PointingHandCursor);
    // A plain QWidget has no clicked signal, so this object watches the header's mouse events in
    // eventFilter.
    header_->installEventFilter(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(0);
    row->addWidget(new ContentIcon(giftIcon, 24, &ColorScheme::primary));
    row->addSpacing(16);
    row->addWidget(new ContentLabel(m.redeemGiftCard(), &TextTheme::bodyLarge, QFont::Normal, &ColorScheme::onSurface),
                   1);
    expandIcon_ = new ContentIcon(expandMore, 24, &ColorScheme::onSurfaceVariant);
    row->addWidget(expandIcon_);
    column->addWidget(header_);

    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("giftCardContent"));
    auto* inner = new QVBoxLayout(content_);
    inner->setContentsMargins(16, 4, 16, 16);
    inner->setSpacing(12);
    field_ = new TextField;
    field_->setObjectName(QStringLiteral("giftCardCode"));
    field_->setHint(m.pleaseInputGiftCardCode());
    clear_ = new IconButton(clearIcon);
    clear_->setObjectName(QStringLiteral("clearCode"));
    field_->setTrailingWidget(clear_);
    connect(clear_, &IconButton::clicked, this, [this] { field_->setText(QString()); });
    connect(field_, &TextField::textChanged, this, [this] { syncField(); });
    connect(field_->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { base::detach(submitGiftCard(), "gift card"); });
    inner->addWidget(field_);
    redeem_ = new Button(m.redeem(), ButtonStyle::filled());
    redeem_->setObjectName(QStringLiteral("redeem"));
    redeem_->setIconCode(redeemIcon);
    connect(redeem_, &Button::clicked, this, [this] { base::detach(submitGiftCard(), "gift card"); });
    inner->addWidget(redeem_);
    column->addWidget(content_);
    content_->hide();
    syncField();
}

void GiftCardSection::setExpanded(bool expanded)
{
    if (!enabled_ || expanded == isExpanded_)
        return;
    isExpanded_ = expanded;
    expandIcon_->setCode(expanded ? expandLess : expandMore);
    content_->setVisible(expanded);
}

void GiftCardSection::syncField()
{
    // The clear button only while there is text to clear.
    clear_->setVisible(!field_->text().isEmpty());
    field_->updateTrailing();
}

void GiftCardSection::syncBusy()
{
    redeem_->setBusy(isSubmitting_);
    redeem_->setEnabled(!isSubmitting_);
}

QCoro::Task<> GiftCardSection::submitGiftCard()
{
    // One redemption at a time: the button is disabled, Enter lands here.
    if (!enabled_ || isSubmitting_)
        co_return;
    const l10n::LocalizedMessages m;
    const QString code = field_->text().trimmed();
    if (code.isEmpty()) {
        showSnackBar(this, m.pleaseInputGiftCardCode(), snackDuration);
        co_return;
    }
    // Turns null if the section is deleted while the coroutine is suspended; no member may be used
    // then.
    QPointer<GiftCardSection> self(this);
    // Set before the first suspension, so a second Enter during the request returns at the top.
    isSubmitting_ = true;
    syncBusy();
    account::PanelApiService& panel = panel_ ? *panel_ : account::initPanelApiService();
    bool redeemed = false;
    std::optional<QString> failure;
    try {
        // Read at submit time, so a configuration that changed after the section was built still
        // decides the endpoint.
        if (currentExchange() == 2) {
            auto task = account::postRedeemGiftCardCode(panel, code);
            redeemed = co_await task;
        } else {
            auto task = account::postRedeemGiftCard(panel, code);
            redeemed = co_await task;
        }
    } catch (...) {
        // Only kept here: the section may be gone by now, so the check below has to come before
        // the snack bar.
        failure = failureText(std::current_exception());
    }
    if (!self)
        co_return;
    // A call that returns false without throwing shows nothing, leaves the code in the field and
    // just ends the busy state.
    if (failure) {
        showSnackBar(this, *failure, snackDuration);
    } else if (redeemed) {
        showSnackBar(this, m.redeemGiftCardSuccess(), snackDuration);
        field_->setText(QString());
        if (onRedeemed_)
            onRedeemed_();
    }
    // onRedeemed_ is the caller's code and may delete this section, so the pointer is tested again
    // before the busy state is cleared.
    if (!self)
        co_return;
    isSubmitting_ = false;
    syncBusy();
}

bool GiftCardSection::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == header_ && event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        // A release outside the header, after dragging away, does not toggle; a handled one is
        // swallowed.
        if (e->button() == Qt::LeftButton && header_->rect().contains(e->position().toPoint())) {
            setExpanded(!isExpanded_);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvanta::commerce
