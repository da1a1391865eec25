/*
 * Keeps the list of panel notices and which of them are open, without touching a widget. Raw JSON
 * goes through readNotice(), which rejects a notice whose keys have the wrong kind, and after a
 * fetch also through isVisibleNotice(). What passes is stored as JSON, and its positions are the
 * keys of the open states. loadNotices() is the one coroutine: it stamps the start, marks the
 * state as loading, waits for the fetch and then publishes either a new list or an error.
 */
#include "commerce/notices/notice_state.h"

#include <QDateTime>
#include <QPointer>

#include "account/commerce_endpoints.h"
#include "account/panel_api_service.h"
#include "base/log.h"
#include "commerce/failure_text.h"
#include "commerce/panel_time.h"
#include "l10n/localized_messages.h"

namespace corvanta::commerce {

using base::Json;

namespace {

// The text at key: absent or null gives fallback, another kind none.
std::optional<QString> textAt(const Json& notice, const char* key, const QString& fallback)
{
    const auto it = notice.find(key);
    if (it == notice.end() || it->is_null())
        return fallback;
    if (!it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

void logSkipped(const char* key)
{
    base::appLog(QStringLiteral("[Notice] skipped a notice: \"%1\" has the wrong type").arg(QLatin1String(key)),
                 base::LogLevel::warning);
}

// "show" neither bool, integer nor null (absent counts as null).
bool hasBadShow(const Json& notice)
{
    const auto it = notice.find("show");
    return it != notice.end() && !it->is_null() && !it->is_boolean() && !it->is_number_integer();
}

}  // namespace

std::optional<NoticeFields> readNotice(const Json& notice)
{
    if (!notice.is_object()) {
        logSkipped("notice");
        return std::nullopt;
    }
    NoticeFields f;
    // Pairs each key with the field it fills and the text used when the key is absent or null. A
    // wrong kind ends the whole read, so a half-filled card never gets out.
    const struct {
        const char* key;
        QString* out;
        QString fallback;
    } texts[] = {{"title", &f.title, l10n::LocalizedMessages().noticeCenter()},
                 {"content", &f.content, QString()},
                 {"img_url", &f.imageUrl, QString()}};
    for (const auto& t : texts) {
        std::optional<QString> value = textAt(notice, t.key, t.fallback);
        if (!value) {
            logSkipped(t.key);
            return std::nullopt;
        }
        *t.out = *value;
    }
    if (const auto it = notice.find("created_at"); it != notice.end() && !it->is_null()) {
        if (!it->is_number_integer()) {
            logSkipped("created_at");
            return std::nullopt;
        }
        // The library counts unsigned numbers as integers too, and the signed read below would
        // wrap: 9223372036854775808 would come out negative.
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) {
            logSkipped("created_at");
            return std::nullopt;
        }
        f.createdAt = it->get<std::int64_t>();
    }
    // Only the kind is checked here. A notice with "show" 0 still reads well; hiding it is up to
    // isVisibleNotice().
    if (hasBadShow(notice)) {
        logSkipped("show");
        return std::nullopt;
    }
    return f;
}

// Absent and null both mean hidden, though readNotice() accepts them; so does an integer such as
// 2.
bool isVisibleNotice(const Json& notice)
{
    const auto it = notice.find("show");
    if (it == notice.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    return it->is_number_integer() && it->get<std::int64_t>() == 1;
}

QString noticeDate(std::int64_t seconds)
{
    const QDateTime at = panelDateTime(seconds);
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

NoticeServices NoticeServices::standard()
{
    // The service is asked for at each fetch, not once when this struct is made.
    return {.fetchNotices = []() { return account::fetchNotices(account::initPanelApiService()); }};
}

NoticeCenterState::NoticeCenterState(NoticeServices services, std::vector<Json> initialNotices, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
{
    // Leaves isLoading_ true and lastLoadAt_ unset, the pair that makes needsLoad() true.
    if (initialNotices.empty())
        return;
    // Already filtered by the opener; only what a card cannot read is left out.
    for (Json& n : initialNotices) {
        if (readNotice(n))
            notices_.push_back(std::move(n));
    }
    // lastLoadAt_ stays unset, so a first refresh by hand is not throttled.
    isLoading_ = false;
    closeAll();
}

bool NoticeCenterState::isExpanded(int index) const
{
    const auto it = expandedNotices_.find(index);
    return it != expandedNotices_.end() && it->second;
}

void NoticeCenterState::closeAll()
{
    // Open states belong to indexes of the list shown: none survive a new list.
    expandedNotices_.clear();
    for (int i = 0; i < int(notices_.size()); ++i)
        expandedNotices_[i] = false;
}

QCoro::Task<> NoticeCenterState::loadNotices()
{
    const base::TimePoint now = base::scheduler().now();
    // A last start in the future (the clock was set back) does not hold a load up.
    if (lastLoadAt_ && now >= *lastLoadAt_ && now - *lastLoadAt_ < refreshGap) {
        emit refused();
        co_return;
    }
    // Stamped before the fetch, so the gap runs from start to start and a failed load counts too:
    // 1999 ms later is refused, 2000 ms is accepted.
    lastLoadAt_ = now;
    QPointer<NoticeCenterState> self(this);
    // A fetch slower than the gap can overlap the next one. The newer start raises serial_, and
    // the older answer is then dropped.
    const std::uint64_t serial = ++serial_;
    isLoading_ = true;
    isRefreshing_ = true;
    errorMessage_.reset();
    emit changed();
    std::optional<std::vector<Json>> answer;
    std::optional<QString> failure;
    try {
        auto task = services_.fetchNotices();
        answer = co_await task;
    } catch (...) {
        failure = withoutExceptionPrefix(failureText(std::current_exception()));
    }
    // self comes first: after the wait this object may be gone, and serial_ is its member.
    if (!self || serial != serial_)
        co_return;
    if (answer) {
        std::vector<Json> kept;
        for (Json& n : *answer) {
            if (readNotice(n) && isVisibleNotice(n))
                kept.push_back(std::move(n));
        }
        notices_ = std::move(kept);
        closeAll();
    } else {
        // The notices and open states shown before the failure stay as they are.
        errorMessage_ = failure;
    }
    isLoading_ = false;
    isRefreshing_ = false;
    emit changed();
}

void NoticeCenterState::toggleNotice(int index)
{
    // Sends toggled rather than changed, so a listener can update one card and keep the list.
    expandedNotices_[index] = !isExpanded(index);
    emit toggled(index);
}

}  // namespace corvanta::commerce
