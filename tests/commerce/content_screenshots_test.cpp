// The knowledge centre and the notice centre against the panel stand-in, in
// both themes and both widths: artefacts to look at, not assertions.

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include "account/commerce_endpoints.h"
#include "account/panel_api_service.h"
#include "commerce/knowledge/knowledge_pages.h"
#include "commerce/notices/notice_center_page.h"
#include "demo_panel.h"
#include "shell/profile_download.h"
#include "storage/config_providers.h"
#include "support/run_task.h"
#include "support/screenshot_support.h"
#include "support/virtual_clock.h"
#include "views/views_fixture.h"
#include "widgets/remote_image.h"
#include "widgets/theme_scope.h"

namespace corvanta::commerce {
namespace {

using base::Json;

struct ContentPanel {
    standins::DemoPanel panel;
    // Read as a member initialiser, which runs before the constructor's body overwrites the shared
    // address. Read any later, it would save the panel's own address.
    std::optional<QString> saved = shell::currentApiBaseUrl();
    account::PanelApiService service;
    ContentPanel()
    {
        shell::setCurrentApiBaseUrl(panel.apiBase());
        const QByteArray token = panel.signUp(QStringLiteral("shots@demo.test"), QStringLiteral("shots-pass")).token;
        test::runTask(service.saveAuthToken(QString::fromUtf8(token)));
    }
    ~ContentPanel() { shell::setCurrentApiBaseUrl(saved); }
    // The fetchers capture `this` and use the service inside it, so pages built from them must be
    // closed before this object goes.
    KnowledgeServices knowledge()
    {
        KnowledgeServices s;
        s.storedLocale = [] { return std::optional<QString>(QStringLiteral("en")); };
        s.fetchList = [this](QString language) { return account::fetchKnowledgeList(service, language); };
        s.fetchDetail = [this](std::int64_t id, QString language) {
            return account::fetchKnowledgeDetail(service, id, language);
        };
        return s;
    }
    NoticeServices notices()
    {
        return {.fetchNotices = [this]() { return account::fetchNotices(service); }};
    }
};

// Opens the page for one scene and lets it load. Scenes that need an empty or failing answer
// script it before the page is created, since opening the page is what sends the request. A name
// that matches no branch opens nothing, and the shot then shows the bare window.
void openScene(const QString& name, views::test::ViewsWindow& w, ContentPanel& p)
{
    if (name == QLatin1String("knowledge-list")) {
        base::detach(openKnowledgeCenter(w.nav, p.knowledge()));
    } else if (name == QLatin1String("knowledge-list-page")) {
        w.open<KnowledgeCenterPage>([&] { return new KnowledgeCenterPage(p.knowledge()); });
    } else if (name == QLatin1String("knowledge-empty")) {
        p.panel.scriptApi("/user/knowledge/fetch", standins::PanelScript::json(200, R"({"data":[]})"));
        w.open<KnowledgeCenterPage>([&] { return new KnowledgeCenterPage(p.knowledge()); });
    } else if (name == QLatin1String("knowledge-error")) {
        p.panel.scriptApi("/user/knowledge/fetch",
                          standins::PanelScript::json(500, R"({"message":"The knowledge base is down"})"));
        w.open<KnowledgeCenterPage>([&] { return new KnowledgeCenterPage(p.knowledge()); });
    } else if (name == QLatin1String("knowledge-article")) {
        account::KnowledgeListItem item;
        item.id = 22;
        item.title = QStringLiteral("Choosing a node");
        base::detach(openKnowledgeArticle(w.nav, item, p.knowledge()));
    } else if (name == QLatin1String("notices-page") || name == QLatin1String("notices-open")) {
        auto* page = w.open<NoticeCenterPage>(
            [&] { return new NoticeCenterPage(widgets::SheetType::page, {}, p.notices()); });
        // The notices must have arrived before they can be opened: before that the list is empty
        // and the loop below would toggle nothing.
        w.pump();
        if (name == QLatin1String("notices-open")) {
            for (int i = 0; i < int(page->state()->notices().size()); ++i)
                page->state()->toggleNotice(i);
        }
    } else if (name == QLatin1String("notices-sheet")) {
        base::detach(widgets::openAdaptivePage(
            w.nav, [&](widgets::SheetType t) { return new NoticeCenterPage(t, {}, p.notices()); }, 400));
    } else if (name == QLatin1String("notices-empty")) {
        p.panel.scriptApi("/user/notice/fetch", standins::PanelScript::json(200, R"({"data":[]})"));
        w.open<NoticeCenterPage>([&] { return new NoticeCenterPage(widgets::SheetType::page, {}, p.notices()); });
    } else if (name == QLatin1String("notices-error")) {
        p.panel.scriptApi("/user/notice/fetch", standins::PanelScript::json(500, R"({"message":"Notices are down"})"));
        w.open<NoticeCenterPage>([&] { return new NoticeCenterPage(widgets::SheetType::page, {}, p.notices()); });
    }
    w.pump();
}

TEST(Screenshots, KnowledgeAndNotices)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const QStringList names{"knowledge-list", "knowledge-list-page", "knowledge-empty", "knowledge-error",
                            "knowledge-article", "notices-page", "notices-open", "notices-sheet",
                            "notices-empty", "notices-error"};
    for (const QString& name : names) {
        // Ten scenes in two sizes and two modes make 40 pictures, each with a panel, clock and
        // window of its own, so an answer scripted for one scene cannot reach the next.
        for (const QSize size : {QSize(680, 580), QSize(1200, 800)}) {
            for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
                // The loader is installed for the whole process. Each shot gets a fresh one, so no
                // picture loaded for an earlier shot is reused, and the previous loader is put
                // back at the end of the pass.
                widgets::RemoteImageLoader loader;
                widgets::RemoteImageLoader* previous = widgets::setRemoteImageLoader(&loader);
                // One clock for the panel's seed and the pages' "now".
                test::VirtualClock clock;
                ContentPanel p;
                {
                    // The inner block closes the window while the loader, the clock and the panel
                    // still exist. Without it the window would live until the end of the pass,
                    // after this loader had been replaced.
                    views::test::ViewsWindow w(size, &clock);
                    auto* scope = new widgets::ThemeScope(w.host);
                    // Set before the scene opens, so the pages are built in the right theme from
                    // the start.
                    scope->setMode(mode);
                    openScene(name, w, p);
                    const QString file = corvanta::test::screenshotFile(dir, name, mode, size);
                    EXPECT_TRUE(w.host->grab().save(file)) << file.toStdString();
                }
                widgets::setRemoteImageLoader(previous);
            }
        }
    }
}

}  // namespace
}  // namespace corvanta::commerce
