/*
 * Shows the active landing proxy's label on a card and opens the list page when tapped. The
 * constructor starts one refresh in the background, and open() waits for the page to close before
 * refreshing again, so the text catches up with what was stored meanwhile. Both coroutines check a
 * QPointer after waiting, since the card may be destroyed in between.
 */
#include "editors/landing/landing_proxy_card.h"

#include <QPointer>
#include <QVBoxLayout>

#include "base/coro.h"
#include "editors/landing/one_line_text.h"
#include "l10n/localized_messages.h"
#include "widgets/app_card.h"
#include "widgets/sheet_props.h"
#include "widgets/text_label.h"

namespace corvanta::editors {

namespace {
constexpr core::IconCode linkIcon = 0xE380;
}

LandingProxyCard::LandingProxyCard(LandingServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services))
{
    const l10n::LocalizedMessages msgs;
    card_ = new widgets::AppCard(widgets::CommonCardType::plain, this, false, widgets::AppCardStyle::feature());
    card_->setTappable(true);
    card_->contentLayout()->addWidget(new widgets::AppCardHeader(linkIcon, msgs.proxyChains()));
    line_ = new OneLineText(msgs.none(), &widgets::TextTheme::titleMedium, &widgets::ColorScheme::onSurface);
    // The label is text the user typed; plain format shows characters such as < literally instead
    // of reading them as markup.
    line_->setTextFormat(Qt::PlainText);
    card_->contentLayout()->addWidget(line_);
    card_->contentLayout()->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card_);
    connect(card_, &widgets::AppCard::tapped, this, [this] { base::detach(open()); });
    base::detach(refresh());
}

QString LandingProxyCard::line() const
{
    return line_->text();
}

QCoro::Task<> LandingProxyCard::refresh()
{
    QPointer<LandingProxyCard> self(this);
    // This local share keeps the store alive during the load even if the card, and services_ with
    // it, is destroyed.
    const std::shared_ptr<LandingProxyStore> store = services_.store;
    auto loading = store->load();
    const LandingProxies proxies = co_await loading;
    if (!self)
        co_return;
    // Points into the local proxies, so it is valid only within this call; null means no active
    // proxy and shows the "none" text.
    const LandingProxy* active = proxies.active();
    line_->setText(active ? active->label : l10n::LocalizedMessages().none());
}

QCoro::Task<> LandingProxyCard::open()
{
    QPointer<LandingProxyCard> self(this);
    // The page builder captures this copy and therefore does not reach back into the card.
    const LandingServices services = services_;
    auto opening = widgets::openAdaptivePage(
        this, [services](widgets::SheetType) { return new LandingProxyPage(services); }, landingPageWidth);
    co_await opening;
    if (!self)
        co_return;
    auto refreshing = refresh();
    co_await refreshing;
}

QWidget* createLandingProxyFeatureCard(QWidget* parent)
{
    return new LandingProxyCard(landingServices(), parent);
}

}  // namespace corvanta::editors
