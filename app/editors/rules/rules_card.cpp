/*
 * Builds the card that shows how many global rules are stored and opens the rules page when
 * tapped. If the current profile's overwrite type is script, the line shows the overrideInvalidTip
 * text instead of the count. Both providers are bound to one closure that reads the two values
 * afresh, so it does not matter which of them changes first.
 */
#include "editors/rules/rules_card.h"

#include <QBoxLayout>
#include <QPointer>

#include "editors/rules/rules_page.h"
#include "editors/scripts/editor_rows.h"
#include "l10n/localized_messages.h"
#include "storage/database_notifiers.h"
#include "storage/global_state.h"
#include "storage/proxy_state.h"
#include "widgets/app_card.h"

namespace corvanta::editors {

namespace {
constexpr core::IconCode rulesIcon = 0xE55E;  // rule
}

QWidget* createAddedRulesFeatureCard(QWidget* parent)
{
    // Needs the global state's container to be set already, as it is dereferenced at once.
    return createAddedRulesFeatureCard(parent, *storage::globalState().container, {});
}

QWidget* createAddedRulesFeatureCard(QWidget* parent, base::rx::Container& container, EditorServices services)
{
    auto* card = new widgets::AppCard(widgets::CommonCardType::plain, parent, false, widgets::AppCardStyle::feature());
    card->setObjectName(QStringLiteral("addedRulesCard"));
    card->contentLayout()->addWidget(new widgets::AppCardHeader(rulesIcon, l10n::LocalizedMessages().addedRules()));
    auto* line = new CardLine;
    card->contentLayout()->addWidget(line);
    card->contentLayout()->addStretch(1);
    card->setTappable(true);
    // The closures keep a bare pointer, so the container must outlive the card.
    base::rx::Container* c = &container;
    QPointer<CardLine> label(line);
    auto show = [c, label] {
        if (!label)
            return;
        // Rules that have no value yet count as an empty list, so the card shows 0.
        const std::optional<core::Profile> profile = c->read(storage::currentProfileProvider);
        if (profile && profile->overwriteType == core::OverwriteType::script)
            label->setFullText(l10n::LocalizedMessages().overrideInvalidTip());
        else
            label->setFullText(QString::number(c->read(storage::globalRulesProvider).valueOr({}).size()));
    };
    container.bind(card, storage::globalRulesProvider, [show](const base::rx::AsyncValue<storage::Rules>&) { show(); });
    container.bind(card, storage::currentProfileProvider, [show](const std::optional<core::Profile>&) { show(); });
    // The signal handler cannot await, so the page's task is detached. `services` is captured by
    // value and stays usable for every later tap.
    QObject::connect(card, &widgets::AppCard::tapped, card, [card, c, services] {
        base::detach(openRulesPage(card, *c, services), "open rules page");
    });
    return card;
}

}  // namespace corvanta::editors
