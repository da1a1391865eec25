/*
 * Builds the card that names the script in force and opens the scripts page on a tap. Both the
 * script list and the current profile feed one show function, which works out the text afresh from
 * the container, so it does not matter which of them delivers first.
 */
#include "editors/scripts/scripts_card.h"

#include <QBoxLayout>
#include <QPointer>

#include "editors/scripts/editor_rows.h"
#include "editors/scripts/scripts_page.h"
#include "editors/scripts/scripts_state.h"
#include "l10n/localized_messages.h"
#include "storage/database_notifiers.h"
#include "storage/global_state.h"
#include "storage/proxy_state.h"
#include "widgets/app_card.h"

namespace corvanta::editors {

namespace {

constexpr core::IconCode scriptsIcon = 0xE185;  // code

// With script 7 chosen and scripts 3 and 7 loaded, the label of 7 is returned. If 7 is not in the
// list, for example while it is still loading, the standard mode text appears, as it does with no
// script chosen.
QString modeText(base::rx::Container& container, const storage::Scripts& scripts)
{
    if (const std::optional<std::int64_t> id = currentOverrideScriptId(container)) {
        for (const core::Script& s : scripts)
            if (s.id == *id)
                return s.label;
    }
    return l10n::LocalizedMessages().standardModeDesc();
}

}  // namespace

QWidget* createScriptsFeatureCard(QWidget* parent)
{
    return createScriptsFeatureCard(parent, *storage::globalState().container, {});
}

QWidget* createScriptsFeatureCard(QWidget* parent, base::rx::Container& container, EditorServices services)
{
    auto* card = new widgets::AppCard(widgets::CommonCardType::plain, parent, false, widgets::AppCardStyle::feature());
    card->setObjectName(QStringLiteral("scriptsCard"));
    card->contentLayout()->addWidget(new widgets::AppCardHeader(scriptsIcon, l10n::LocalizedMessages().overrideScript()));
    auto* line = new CardLine;
    card->contentLayout()->addWidget(line);
    card->contentLayout()->addStretch(1);
    card->setTappable(true);
    base::rx::Container* c = &container;
    QPointer<CardLine> label(line);
    // Reads the list itself, because the profile binding delivers no scripts. The label is guarded
    // in case it is destroyed before a late delivery.
    auto show = [c, label] {
        if (label)
            label->setFullText(modeText(*c, c->read(storage::scriptsProvider).valueOr({})));
    };
    container.bind(card, storage::scriptsProvider, [show](const base::rx::AsyncValue<storage::Scripts>&) { show(); });
    container.bind(card, storage::currentProfileProvider, [show](const std::optional<core::Profile>&) { show(); });
    // The card is the connection's context, so the handler ends with it. services is copied into
    // the handler, while the container is held by pointer and must outlive the card.
    QObject::connect(card, &widgets::AppCard::tapped, card, [card, c, services] {
        base::detach(openScriptsPage(card, *c, services), "open scripts page");
    });
    return card;
}

}  // namespace corvanta::editors
