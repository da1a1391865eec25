/*
 * Builds the card and runs one switching step at a time. A tap starts turn, which asks if needed,
 * shows progress, awaits the CampusMode and returns the card to idle with a message. on_ follows
 * the stored patch and is written by the binding alone, while busy_ marks a running step and holds
 * back both further taps and switch updates.
 */
#include "editors/campus/campus_card.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "base/coro.h"
#include "editors/landing/one_line_text.h"
#include "l10n/localized_messages.h"
#include "storage/config_providers.h"
#include "widgets/app_card.h"
#include "widgets/dialogs.h"
#include "widgets/switch.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"
#include "window/message_host.h"

namespace corvanta::editors {

namespace {
constexpr core::IconCode campusIcon = 0xE559;
}

// mode_ is built from the member services_, as the parameter has been moved from by then; this
// relies on services_ being declared before mode_.
CampusNetworkCard::CampusNetworkCard(CampusServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), mode_(std::make_shared<CampusMode>(services_))
{
    const l10n::LocalizedMessages msgs;
    card_ = new widgets::AppCard(widgets::CommonCardType::plain, this, false, widgets::AppCardStyle::feature());
    card_->setTappable(true);
    card_->contentLayout()->addWidget(new widgets::AppCardHeader(campusIcon, msgs.campusNetworkMode()));
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(widgets::spacing::m);
    switch_ = new widgets::Switch(nullptr, widgets::SwitchStyle::compact());
    // The card decides what a change does: the switch only shows the state.
    switch_->setCheckable(true);
    // Clicks on the switch fall through to the card and arrive as its tap; without focus the
    // keyboard cannot flip it either.
    switch_->setAttribute(Qt::WA_TransparentForMouseEvents);
    switch_->setFocusPolicy(Qt::NoFocus);
    progress_ = new OneLineText(QString(), &widgets::TextTheme::bodyMedium, &widgets::ColorScheme::onSurfaceVariant);
    progress_->setTextFormat(Qt::PlainText);
    line->addWidget(switch_);
    line->addWidget(progress_, 1);
    card_->contentLayout()->addLayout(line);
    card_->contentLayout()->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card_);
    connect(card_, &widgets::AppCard::tapped, this, [this] {
        if (!busy_)
            base::detach(turn(!on_));
    });
    if (services_.container) {
        services_.container->bindSelect(this, storage::patchClashConfigProvider, &isCampusModeOn, [this](bool on) {
            // During a step the new state is only recorded, so the switch keeps showing the
            // target; showIdle catches up afterwards.
            on_ = on;
            if (!busy_)
                switch_->setChecked(on);
        });
    }
    showIdle();
}

QString CampusNetworkCard::progressText() const
{
    return progress_->text();
}

void CampusNetworkCard::showProgress(bool turningOn)
{
    const l10n::LocalizedMessages msgs;
    busy_ = true;
    switch_->setChecked(turningOn);
    switch_->setEnabled(false);
    progress_->setText(turningOn ? msgs.enablingCampusNetwork() : msgs.disablingCampusNetwork());
}

void CampusNetworkCard::showIdle()
{
    busy_ = false;
    switch_->setEnabled(true);
    // Takes the state from on_, not from what was asked for: if enabling fails and the patch stays
    // off, the switch goes back to off.
    switch_->setChecked(on_);
    progress_->setText(QString());
}

QCoro::Task<> CampusNetworkCard::turn(bool on)
{
    if (busy_)
        co_return;
    QPointer<CampusNetworkCard> self(this);
    const l10n::LocalizedMessages msgs;
    // Set before the question is shown, so that a second tap cannot open another dialog while this
    // one waits.
    busy_ = true;
    if (on) {
        auto asking = widgets::showConfirmDialog(this, msgs.campusNetworkMode(), msgs.campusNetworkNote());
        const std::optional<bool> confirmed = co_await asking;
        // The card may be destroyed during the wait; self is then null and no member may be
        // touched.
        if (!self)
            co_return;
        // A dialog closed without an answer gives no value and counts as a refusal, like false.
        if (confirmed != true) {
            showIdle();
            co_return;
        }
    }
    showProgress(on);
    // The mode outlives the card: a sheet closed mid-way still ends the step.
    const std::shared_ptr<CampusMode> mode = mode_;
    auto running = on ? mode->enableCampusMode() : mode->disableCampusMode();
    const CampusOutcome outcome = co_await running;
    const QString text = campusOutcomeText(outcome);
    // Without the card there is no widget to attach the message to, so the outcome is shown
    // globally.
    if (!self) {
        window::showGlobalMessage(text);
        co_return;
    }
    showIdle();
    window::showCommonMessage(this, text);
}

QWidget* createCampusNetworkFeatureCard(QWidget* parent)
{
    return new CampusNetworkCard(campusServices(), parent);
}

}  // namespace corvanta::editors
