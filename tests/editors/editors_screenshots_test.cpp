// The script and rule editors and their Feature-sheet cards in both themes
// at the two window sizes: artefacts to look at, not compared.

#include <QDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "editors/rules/rule_editor_dialog.h"
#include "editors/rules/rules_card.h"
#include "editors/rules/rules_page.h"
#include "editors/scripts/script_editor_page.h"
#include "editors/scripts/scripts_card.h"
#include "editors/scripts/scripts_page.h"
#include "editors_fixture.h"
#include "storage/database_notifiers.h"
#include "storage/state_notifiers.h"
#include "widgets/code_editor.h"
#include "widgets/sheet_props.h"
#include "widgets/theme_scope.h"

namespace corvanta::editors {
namespace {

using namespace std::chrono_literals;

// Photographs each scene of the script and rule editors by driving one window through all sizes
// and themes. The data is seeded once and shared by all pictures; after that each round opens a
// scene, lets it settle, saves a grab of the host widget and pops the navigator back to its root.
// A scene left on the navigator would show up in the next picture, so the popping loop belongs to
// every round. Waiting is done on the fixture's virtual clock, with no real sleeping.
class EditorsScreenshots : public test::EditorsFixture {
protected:
    // Fills the state in which all scenes are drawn. The calls only start the writes, so the last
    // line waits until the rules can be read back.
    void seed()
    {
        addProfileWithoutCore();
        // The rules differ in shape on purpose: a trailing option (no-resolve), a nested AND
        // condition with commas inside its parentheses, and two rules whose target is the group
        // Main set further down.
        const char* rules[] = {"DOMAIN-SUFFIX,ads.example.test,REJECT", "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve",
                               "GEOIP,CN,DIRECT", "PROCESS-NAME,Mail,Main",
                               "AND,((DOMAIN-KEYWORD,video),(NETWORK,UDP)),REJECT", "RULE-SET,streaming,Main"};
        // Counts up per rule, so the six rules get the distinct ids 500 to 505.
        std::int64_t id = 500;
        for (const char* r : rules)
            state->notifier(storage::globalRulesProvider).saveGlobalRule({id++, QString::fromUtf8(r), {}});
        // A fixed moment keeps the dates in the pictures the same on every run; the second script
        // is dated three days later, 8 January.
        const QDateTime at(QDate(2026, 1, 5), QTime(9, 30));
        state->notifier(storage::scriptsProvider).putScript({41, QStringLiteral("Block ads"), at});
        state->notifier(storage::scriptsProvider).putScript({42, QStringLiteral("Streaming via Main"), at.addDays(3)});
        core::Group g;
        g.name = QStringLiteral("Main");
        // Set straight into the state, since no core is running that could report its groups.
        state->set(storage::groupsProvider, std::vector<core::Group>{g});
        // A list that has not loaded yet counts as empty here, so the wait goes on until all six
        // rules are there.
        waitFor([&] { return state->read(storage::globalRulesProvider).valueOr({}).size() == 6; });
    }
    // A profile row without asking the core (none runs here).
    void addProfileWithoutCore()
    {
        core::Profile p;
        p.id = 1;
        p.label = QStringLiteral("Home");
        state->notifier(storage::profilesProvider).putProfile(p);
        // Must name the id of the row above, or no stored profile would be the current one.
        state->set(storage::currentProfileIdProvider, std::optional<std::int64_t>(1));
    }
    QWidget* top() const { return nav->top() ? nav->top()->widget() : nullptr; }
    // Moves the clock 200 ms in ten steps of 20 ms and handles the queued events after each, so
    // that work started by one step can continue in the next.
    void settleUi()
    {
        for (int i = 0; i < 10; ++i) {
            clock.advance(20ms);
            QCoreApplication::processEvents();
        }
    }

    // Opens one scene by name and settles it. The tasks are detached because nobody waits for the
    // pages' answers. An unknown name opens nothing, and the grab would then show the bare host.
    void openScene(const QString& name)
    {
        if (name == QStringLiteral("scripts-page")) {
            base::detach(openScriptsPage(nav, *state, services));
        } else if (name == QStringLiteral("script-editor")) {
            // Same id, label and date as the first seeded script, but the source text is handed to
            // the page directly.
            core::Script s{41, QStringLiteral("Block ads"), QDateTime(QDate(2026, 1, 5), QTime(9, 30))};
            const QString text = QStringLiteral(
                "// Drops the ad domains before the profile's own rules.\n"
                "function main(config) {\n"
                "  const blocked = ['ads.example.test', 'tracker.example.test'];\n"
                "  config.rules = [\n"
                "    ...blocked.map((d) => `DOMAIN-SUFFIX,${d},REJECT`),\n"
                "    ...config.rules,\n"
                "  ];\n"
                "  return config;\n"
                "}\n");
            // The builder copies s and text, because both go out of scope with this branch, before
            // settleUi() runs below.
            base::detach(widgets::openAdaptivePage(
                nav, [this, s, text](widgets::SheetType) { return new ScriptEditorPage(*state, services, s, text); },
                400, true));
        } else if (name == QStringLiteral("rules-page")) {
            base::detach(openRulesPage(nav, *state, services));
        } else if (name == QStringLiteral("rule-dialog")) {
            // The page has to be open and settled first so that the dialog appears on top of it.
            // This leaves two entries to pop.
            base::detach(openRulesPage(nav, *state, services));
            settleUi();
            base::detach(showRuleEditorDialog(nav, QStringLiteral("IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"),
                                              {QStringLiteral("DIRECT"), QStringLiteral("REJECT"), QStringLiteral("Main")}));
        }
        settleUi();
    }
};

// Names the picture after scene, theme and width, for example rules-page-dark-680.png. The height
// is not in the name, so two sizes of equal width would overwrite each other. A failed save is
// reported without stopping the remaining pictures.
void saveGrab(QWidget* w, const QString& dir, const QString& name, core::ThemeMode mode, QSize size)
{
    const QString file = QStringLiteral("%1/%2-%3-%4.png")
                             .arg(dir, name, mode == core::ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                             .arg(size.width());
    EXPECT_TRUE(w->grab().save(file)) << file.toStdString();
}

// Two sizes, two themes and five pictures each (four scenes and the card sheet) give 20 files,
// spread over two directories.
TEST_F(EditorsScreenshots, ScriptsRulesAndTheirCards)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    const QString viewsDir = QStringLiteral(CORVANTA_VIEWS_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(QDir().mkpath(viewsDir));
    seed();
    auto* scope = new widgets::ThemeScope(host);
    for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
        host->resize(size);
        // Keeps the view size in the state equal to the host's real size; resizing only one of
        // them would lay the scene out for the wrong window.
        state->set(storage::viewSizeProvider, QSizeF(size));
        for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
            scope->setMode(mode);
            for (const char* scene : {"scripts-page", "script-editor", "rules-page", "rule-dialog"}) {
                openScene(QString::fromUtf8(scene));
                saveGrab(host, dir, QString::fromUtf8(scene), mode, size);
                // Pops everything, as the rule dialog leaves a page beneath it, and settles after
                // each pop so the closing is finished before the next check.
                while (nav->canPop()) {
                    nav->popWith(std::nullopt);
                    settleUi();
                }
            }
            // The two cards as the Feature sheet lists them: one row each.
            base::detach(widgets::showAdaptiveSheet(nav, [this](widgets::SheetType type) {
                // Created without a parent and handed to the sheet. The cards likewise start with
                // none and become children of body when they join its layout.
                auto* body = new QWidget;
                auto* column = new QVBoxLayout(body);
                column->setContentsMargins(16, 16, 16, 16);
                column->setSpacing(8);
                for (QWidget* card : {createScriptsFeatureCard(nullptr, *state, services),
                                      createAddedRulesFeatureCard(nullptr, *state, services)}) {
                    card->setFixedHeight(80);
                    column->addWidget(card);
                }
                // Takes the spare height, so the cards stay together at the top.
                column->addStretch(1);
                return new widgets::SheetProps(type, body, QStringLiteral("Feature"));
            }));
            settleUi();
            saveGrab(host, viewsDir, QStringLiteral("feature-sheet-editors"), mode, size);
            while (nav->canPop()) {
                nav->popWith(std::nullopt);
                settleUi();
            }
        }
    }
}

}  // namespace
}  // namespace corvanta::editors
