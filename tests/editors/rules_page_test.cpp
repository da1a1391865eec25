// The added-rules page: a drag's indexes reach the rule list unchanged, the
// dialog's rule reaches the stand-in core before the profile's final MATCH
// once the page is closed, and the cards tell what they open.

#include <QStandardItemModel>
#include <gtest/gtest.h>

#include "editors/rules/rule_editor_dialog.h"
#include "editors/rules/rules_card.h"
#include "editors/rules/rules_page.h"
#include "editors/rules/rules_state.h"
#include "editors/scripts/editor_rows.h"
#include "editors/scripts/scripts_card.h"
#include "editors_fixture.h"
#include "l10n/localized_messages.h"
#include "storage/database_notifiers.h"
#include "storage/proxy_state.h"
#include "views/home/dashboard_slots.h"
#include "widgets/app_card.h"
#include "widgets/text_field.h"

namespace corvanta::editors {
namespace {

using test::EditorsFixture;

// Follows added rules through three places: the provider the page shows, the database behind it,
// and the rules in the config sent to the core. A drag shows in the provider at once and in the
// database some time later, so the tests compare shownRules directly and poll storedRules with
// waitFor. Changes made on the page reach the core only when it closes. The card test starts from
// stored rules too and switches the current profile's mode under cards that already exist.
class RulesPageTest : public EditorsFixture {
protected:
    QStringList shownRules() const
    {
        QStringList values;
        for (const core::Rule& r : state->read(storage::globalRulesProvider).valueOr({}))
            values << r.value;
        return values;
    }
    // Each call builds a new container on the same database, so the answer can't come from what
    // state has cached.
    QStringList storedRules() const
    {
        QStringList values;
        // What a fresh reader of the database gets.
        base::rx::Container fresh{base::rx::seed(storage::appDatabaseProvider, db.get())};
        for (const core::Rule& r : corvanta::test::runTask(fresh.readAsync(storage::globalRulesProvider)))
            values << r.value;
        return values;
    }
    // Saves from the last value to the first, so the stored order ends up as given: for a and b, b
    // is saved as 101, then a as 102 in front of it. It needs an empty rule table, as the wait
    // below counts from one.
    void addRules(const QStringList& values)
    {
        // Each new rule goes first.
        for (auto it = values.rbegin(); it != values.rend(); ++it) {
            core::Rule rule;
            const auto count = static_cast<qsizetype>(it - values.rbegin()) + 1;
            rule.id = 100 + count;
            rule.value = *it;
            state->notifier(storage::globalRulesProvider).saveGlobalRule(rule);
            ASSERT_TRUE(waitFor([&] { return storedRules().size() == count; }));
        }
    }
    // The end of a drag of row from at pos (viewport coordinates).
    void drop(RulesListView* view, int from, QPoint pos)
    {
        // dropAt gets only the position, so the dragged row has to be the current one.
        view->setCurrentIndex(view->model()->index(from, 0));
        view->dropAt(pos);
    }
    QWidget* topWidget() const { return nav->top() ? nav->top()->widget() : nullptr; }
};

TEST_F(RulesPageTest, DragIndexesReachTheRuleListUnchanged)
{
    const QStringList four{"DOMAIN,a.test,DIRECT", "DOMAIN,b.test,DIRECT", "DOMAIN,c.test,DIRECT", "DOMAIN,d.test,DIRECT"};
    addRules(four);
    ASSERT_EQ(storedRules(), four);
    auto* page = new RulesPage(*state, host);
    // The page needs a real size and layout: the rectangles below are in viewport pixels, and the
    // four rows must leave free space under them for the last index check.
    page->resize(400, 500);
    page->show();
    ASSERT_TRUE(waitFor([&] { return page->model()->rowCount() == 4; }));
    RulesListView* view = page->list();
    const QRect first = view->visualRect(page->model()->index(0, 0));
    const QRect third = view->visualRect(page->model()->index(2, 0));
    // A drop index is a gap between rows, from 0 to the row count. The upper half of a row gives
    // the gap before it and the lower half the one after, so row 2 gives 3; the empty space at the
    // bottom gives 4.
    EXPECT_EQ(view->dropIndexAt(first.topLeft() + QPoint(4, 4)), 0);
    EXPECT_EQ(view->dropIndexAt(third.bottomLeft() + QPoint(4, -4)), 3);
    EXPECT_EQ(view->dropIndexAt(QPoint(4, view->viewport()->height() - 2)), 4);

    // 0 to 3: A dropped in the lower half of C lands before D.
    drop(view, 0, third.bottomLeft() + QPoint(4, -4));
    // Gap 3 is counted with A still in row 0. Taking A out moves B and C up, so A ends in row 2:
    // B, C, A, D.
    const QStringList moved{four[1], four[2], four[0], four[3]};
    EXPECT_EQ(shownRules(), moved);
    ASSERT_TRUE(waitFor([&] { return storedRules() == moved; }));
    EXPECT_EQ(page->model()->item(2)->text(), four[0]);

    // 3 to 0: D dropped on the upper half of the first row goes first.
    drop(view, 3, first.topLeft() + QPoint(4, 4));
    const QStringList back{four[3], four[1], four[2], four[0]};
    EXPECT_EQ(shownRules(), back);
    ASSERT_TRUE(waitFor([&] { return storedRules() == back; }));
    EXPECT_TRUE(page->state().changed());
    delete page;
}

TEST_F(RulesPageTest, ANewRuleReachesTheCoreBeforeTheFinalMatchAfterClosing)
{
    connect();
    addStoredProfile(1);
    ASSERT_TRUE(finish(app->applyProfile(false, true)));  // as the start-up does
    ASSERT_TRUE(finish(app->updateStatus(true)));
    ASSERT_EQ(coreConfig()["rules"], base::Json::array({"MATCH,Main"}));
    const std::size_t setups = requestsFor("setupConfig").size();

    // openRulesPage finishes only once the page is closed, so it is started here and settled at
    // the end.
    auto opened = corvanta::test::go(openRulesPage(nav, *state, services));
    ASSERT_TRUE(waitFor([&] { return topWidget() && topWidget()->findChild<RulesPage*>(); }));
    auto* page = topWidget()->findChild<RulesPage*>();
    // addRule waits for the dialog's answer, which this test gives itself, so awaiting it here
    // would never end.
    base::detach(page->state().addRule());
    ASSERT_TRUE(waitFor([&] { return topWidget() && topWidget()->findChild<RuleEditorDialog*>(); }));
    auto* dialog = topWidget()->findChild<RuleEditorDialog*>();
    dialog->setAction(core::RuleAction::DOMAIN_SUFFIX);
    dialog->contentField()->setText(QStringLiteral("new.test"));
    dialog->targetField()->setText(QStringLiteral("Main"));
    ASSERT_TRUE(dialog->save());
    ASSERT_TRUE(waitFor([&] { return shownRules() == QStringList{"DOMAIN-SUFFIX,new.test,Main"}; }));
    EXPECT_EQ(requestsFor("setupConfig").size(), setups);  // nothing while the page is open

    base::detach(nav->maybePop());
    ASSERT_TRUE(settle(opened));
    EXPECT_EQ(requestsFor("setupConfig").size(), setups + 1);
    // MATCH takes whatever gets to it, so a rule placed after it would have no effect.
    EXPECT_EQ(coreConfig()["rules"], base::Json::array({"DOMAIN-SUFFIX,new.test,Main", "MATCH,Main"}));
}

TEST_F(RulesPageTest, CardsTellTheModeAndAreRegisteredEnabled)
{
    connect();
    addStoredProfile(1);
    addRules({"DOMAIN,a.test,DIRECT", "DOMAIN,b.test,DIRECT"});
    std::unique_ptr<QWidget> rules(createAddedRulesFeatureCard(nullptr, *state, services));
    std::unique_ptr<QWidget> scripts(createScriptsFeatureCard(nullptr, *state, services));
    auto line = [](QWidget* card) { return card->findChild<CardLine*>()->fullText(); };
    const l10n::LocalizedMessages msgs;
    EXPECT_EQ(line(rules.get()), QStringLiteral("2"));
    EXPECT_EQ(line(scripts.get()), msgs.standardModeDesc());

    core::Script script{77, QStringLiteral("Mine"), {}};
    state->notifier(storage::scriptsProvider).putScript(script);
    core::Profile p = *state->read(storage::currentProfileProvider);
    p.overwriteType = core::OverwriteType::script;
    p.scriptId = 77;
    state->notifier(storage::profilesProvider).putProfile(p);
    // The same card objects follow the change without being rebuilt. In script mode the rules card
    // shows a tip in place of the count, although both rules are still stored.
    EXPECT_EQ(line(rules.get()), msgs.overrideInvalidTip());
    EXPECT_EQ(line(scripts.get()), QStringLiteral("Mine"));

    // As the composition root registers them.
    views::registerFeatureCard(core::DashboardWidget::scriptsButton,
                               [](QWidget* parent) { return createScriptsFeatureCard(parent); });
    views::registerFeatureCard(core::DashboardWidget::addedRulesButton,
                               [](QWidget* parent) { return createAddedRulesFeatureCard(parent); });
    for (core::DashboardWidget w : {core::DashboardWidget::scriptsButton, core::DashboardWidget::addedRulesButton}) {
        ASSERT_TRUE(views::featureCard(w));
        // The registered factories pass on only a parent; with none, the unique_ptr owns the card.
        std::unique_ptr<QWidget> card(views::featureCard(w)(nullptr));
        EXPECT_TRUE(card->isEnabled());
        EXPECT_NE(qobject_cast<widgets::AppCard*>(card.get()), nullptr);
    }
}

}  // namespace
}  // namespace corvanta::editors
