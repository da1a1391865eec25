/*
 * Keeps one replaceable builder for the notice page and falls back to a plain list of the given
 * notices while that builder is empty.
 */
#include "views/home/notice_center_opener.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/localized_messages.h"
#include "views/home/home_scroll.h"
#include "widgets/empty_state_view.h"
#include "widgets/notice_banner.h"

namespace corvanta::views {

namespace {

// A function-local static is built on first use, so a registration made during static
// initialisation still finds it ready.
NoticeCenterBuilder& registered()
{
    static NoticeCenterBuilder builder;
    return builder;
}

}  // namespace

void setNoticeCenterPage(NoticeCenterBuilder builder)
{
    // The last registration wins, and an empty function brings the fallback list back.
    registered() = std::move(builder);
}

NoticeCenterBuilder noticeCenterPage()
{
    if (registered())
        return registered();
    return &newRememberedNoticesPage;
}

QWidget* newRememberedNoticesPage(widgets::SheetType type, std::vector<base::Json> notices)
{
    const l10n::LocalizedMessages msgs;
    QWidget* body = nullptr;
    if (notices.empty()) {
        body = new widgets::EmptyStateView(QString(), msgs.noNoticeDesc());
    } else {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(16, 8, 16, 16);
        column->addWidget(new widgets::NoticeBanner(std::move(notices)));
        // Keeps the banner at the top when it is shorter than the page.
        column->addStretch(1);
        body = withKitScrollBar(newHomeScrollArea(content, "rememberedNotices"));
    }
    return new widgets::SheetProps(type, body, msgs.noticeCenter());
}

}  // namespace corvanta::views
