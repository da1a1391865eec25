// Catalogue texts follow a language change in the kit's widgets; fixed texts
// and texts the page replaced stay as they are.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "l10n/localized_messages.h"
#include "support/scoped_locale.h"
#include "widget_test_support.h"
#include "widgets/app_card.h"
#include "widgets/button.h"
#include "widgets/chips.h"
#include "widgets/empty_state_view.h"
#include "widgets/locale_texts.h"
#include "widgets/notice_banner.h"
#include "widgets/page_scaffold.h"
#include "widgets/tab_bar.h"
#include "widgets/text_label.h"

namespace corvanta::widgets {
namespace {

using l10n::LocalizedMessages;

// Checks which texts follow a language change, first on the text type alone and then through
// widgets. Widgets are built in the starting language, a ScopedLocale switches to Japanese for as
// long as it lives, and what they show is compared with the catalogue read at that moment. The
// same LocalizedMessages object serves before and after the switch, since its getters answer in
// the language in force at the call. This helper gives one message in Japanese without leaving
// that language on.
QString inJapanese(l10n::Text (LocalizedMessages::*getter)() const)
{
    const corvanta::test::ScopedLocale japanese(QStringLiteral("ja"));
    return (LocalizedMessages().*getter)();
}

TEST(LocaleTexts, ATextKnowsItsMessageUntilItIsChanged)
{
    const LocalizedMessages m;
    l10n::Text plans = m.plans();
    l10n::Text copy = plans;
    // Adding to a message yields a plain text, because the result is no longer what the catalogue
    // holds; appending in place below has the same effect.
    l10n::Text formatted = m.plans() + QStringLiteral(":");
    l10n::Text changed = m.plans();
    changed += QStringLiteral("!");
    const l10n::Text fixed = QStringLiteral("Plans");
    // A composed text keeps the function and not its result, so both messages can be fetched again
    // in a new language. It captures m by value and does not depend on the local object.
    l10n::Text composed = l10n::Text::composed([m] { return m.tools() + m.settings(); });
    EXPECT_TRUE(plans.isMessage());
    EXPECT_TRUE(copy.isMessage());
    EXPECT_FALSE(formatted.isMessage());
    EXPECT_FALSE(changed.isMessage());
    EXPECT_FALSE(fixed.isMessage());
    EXPECT_TRUE(composed.isMessage());

    const corvanta::test::ScopedLocale japanese(QStringLiteral("ja"));
    // Guards the checks below: expected values come from the catalogue too, so with an
    // untranslated message they would pass even if nothing were refreshed.
    ASSERT_NE(m.plans(), QStringLiteral("Plans"));
    EXPECT_TRUE(plans.refresh());
    EXPECT_EQ(plans, m.plans());
    // The copy has not been refreshed, yet current() gives the Japanese text: it reads the message
    // anew and leaves the stored text alone, which is why it also works on the const text below.
    EXPECT_EQ(copy.current(), m.plans());
    // false says that there is no message to fetch, and the text must come through untouched.
    EXPECT_FALSE(changed.refresh());
    EXPECT_EQ(changed, QStringLiteral("Plans!"));
    EXPECT_EQ(fixed.current(), QStringLiteral("Plans"));
    EXPECT_TRUE(composed.refresh());
    EXPECT_EQ(composed, m.tools() + m.settings());
    EXPECT_EQ(m.chatFileNotFound(QStringLiteral("a.png")).current(), m.chatFileNotFound(QStringLiteral("a.png")))
        << "the arguments are kept";
}

TEST(LocaleTexts, KitWidgetsShowTheirCatalogueTextsInTheNewLanguage)
{
    const LocalizedMessages m;
    QWidget page;
    auto* title = new TextLabel(m.plans(), &TextTheme::titleLarge, &ColorScheme::onSurface, &page);
    auto* panelText = new TextLabel(QStringLiteral("Plans"), &TextTheme::bodyMedium, &ColorScheme::onSurface, &page);
    auto* buy = new Button(m.buy(), ButtonStyle::filled(), &page);
    auto* replaced = new TextLabel(m.retry(), &TextTheme::bodyMedium, &ColorScheme::onSurface, &page);
    // The qualified call goes straight to the base class, past any setText of TextLabel, so the
    // label has to find out by itself that its text was replaced.
    replaced->QLabel::setText(QStringLiteral("3 of 4"));
    auto* native = new QLabel(&page);
    // A plain QLabel knows nothing of messages; these free functions tie the text and the tooltip
    // to the language from outside.
    setText(native, m.logout());
    setToolTip(native, m.copy());
    auto* tabs = new TabBar({m.all(), QStringLiteral("Panel tab")}, &page);
    PageScaffoldOptions options;
    options.title = m.orders();
    auto* scaffold = new PageScaffold(std::move(options), &page);
    // Replaces the title given in the options, so it is this later message that has to follow the
    // language.
    scaffold->setTitle(m.myTickets());

    const QString buyWidth = QString::number(buy->sizeHint().width());
    {
        // The inner block ends the Japanese locale before the checks that the texts and the
        // button's width return.
        const corvanta::test::ScopedLocale japanese(QStringLiteral("ja"));
        EXPECT_EQ(title->text(), m.plans());
        EXPECT_EQ(panelText->text(), QStringLiteral("Plans")) << "a panel's text stays as it came";
        EXPECT_EQ(buy->text(), m.buy());
        EXPECT_EQ(replaced->text(), QStringLiteral("3 of 4")) << "the page's own text is not overwritten";
        EXPECT_EQ(native->text(), m.logout());
        EXPECT_EQ(native->toolTip(), m.copy());
        EXPECT_EQ(tabs->tabs(), (QStringList{m.all(), QStringLiteral("Panel tab")}));
        QStringList shown;
        // The title is looked for among the texts of all labels in the scaffold, so the test does
        // not depend on which label shows it.
        for (const QLabel* label : scaffold->findChildren<QLabel*>())
            shown << label->text();
        EXPECT_TRUE(shown.contains(m.myTickets())) << shown.join(u',').toStdString();
    }
    EXPECT_EQ(title->text(), QStringLiteral("Plans")) << "and back";
    EXPECT_EQ(QString::number(buy->sizeHint().width()), buyWidth);
    // Shows that the catalogue really has another word for this message; otherwise the button
    // check above would prove nothing.
    EXPECT_NE(inJapanese(&LocalizedMessages::buy), m.buy());
}

TEST(LocaleTexts, PaintedKitTextsFollowTheLanguageToo)
{
    const LocalizedMessages m;
    QWidget page;
    auto* chip = new CommonChip(m.sync(), 0xE62F, ChipType::action, &page);
    auto* group = new SelectableChip(QStringLiteral("Proxy"), true, &page);
    auto* header = new AppCardHeader(0xE10D, m.themeMode(), &page);
    auto* panelHeader = new AppCardHeader(0xE10D, QStringLiteral("Panel card"), &page);
    auto* empty = new EmptyStateView(QString(), m.noNoticeDesc(), &page);
    // A notice without a title reads "Notice center"; one with a title keeps it.
    auto* banner = new NoticeBanner({base::Json::object(), base::Json{{"title", "Panel notice"}}}, &page);
    PageScaffoldOptions options;
    options.title = m.logs();
    core::AppBarSearchState search;
    // Makes the scaffold add a search action by itself, whose tooltip is the text under test.
    search.autoAddSearch = true;
    options.searchState = search;
    auto* scaffold = new PageScaffold(std::move(options), &page);
    // Both assertions stop the test before the action and the two banner lines are used through
    // pointers below.
    ASSERT_NE(scaffold->searchAction(), nullptr);
    ASSERT_EQ(banner->lineCount(), 2);

    // Declared after the page, so it is destroyed first: the language goes back while the widgets
    // still exist, and they take part in that change too.
    const corvanta::test::ScopedLocale japanese(QStringLiteral("ja"));
    ASSERT_NE(m.sync(), QStringLiteral("Sync"));
    EXPECT_EQ(chip->text(), m.sync());
    EXPECT_EQ(group->text(), QStringLiteral("Proxy"));
    EXPECT_EQ(header->title(), m.themeMode());
    EXPECT_EQ(panelHeader->title(), QStringLiteral("Panel card"));
    EXPECT_EQ(empty->text(), m.noNoticeDesc());
    EXPECT_EQ(banner->line(0)->toolTip(), m.noticeCenter());
    EXPECT_EQ(banner->line(1)->toolTip(), QStringLiteral("Panel notice"));
    EXPECT_EQ(scaffold->searchAction()->toolTip(), m.search());
}

}  // namespace
}  // namespace corvanta::widgets
