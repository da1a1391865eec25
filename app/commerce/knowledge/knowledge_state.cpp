/*
 * Loads the article list or a single article in the language of the stored locale, and formats
 * article times for display. A load raises a serial and announces itself, awaits the fetch, then
 * stores either the data or a failure text and announces again. Both states follow this same path
 * and differ only in the fetch they call and the value they keep. The fetch functions and the
 * locale reader come in through KnowledgeServices, so the states never touch the global container
 * themselves.
 */
#include "commerce/knowledge/knowledge_state.h"

#include <QDateTime>
#include <QPointer>

#include "account/commerce_endpoints.h"
#include "account/panel_api_service.h"
#include "base/rx.h"
#include "base/scheduler.h"
#include "commerce/failure_text.h"
#include "commerce/panel_time.h"
#include "l10n/locale.h"
#include "l10n/localized_messages.h"
#include "storage/config_providers.h"
#include "storage/global_state.h"

namespace corvanta::commerce {

QString knowledgeLanguageCode(const std::optional<QString>& storedLocale)
{
    const std::optional<l10n::Locale> locale = l10n::parseLocale(storedLocale);
    if (!locale || locale->languageCode.isEmpty())
        return QStringLiteral("zh-CN");
    // Only the country separates the two Chinese codes: zh with HK gives "zh-CN", while en with US
    // falls through to plain "en".
    if (locale->languageCode == QLatin1String("zh"))
        return locale->countryCode == QStringLiteral("TW") ? QStringLiteral("zh-TW") : QStringLiteral("zh-CN");
    return locale->languageCode;
}

QString formatRelativeTime(std::int64_t seconds)
{
    const QDateTime then = panelDateTime(seconds);
    if (!then.isValid())
        return {};
    // In milliseconds: the clock's own nanoseconds overflow past the year 2262.
    const std::int64_t elapsed = base::scheduler().nowMs() - then.toMSecsSinceEpoch();
    const l10n::LocalizedMessages m;
    // Integer division drops the remainder: 47 hours count as 1 day, and the date form takes over
    // at exactly 168 hours.
    const std::int64_t days = elapsed / 86'400'000LL;
    if (days != 0 && days < 7)
        return m.daysAgo(days);
    if (days >= 7)
        return then.toString(QStringLiteral("yyyy-MM-dd"));
    if (const std::int64_t hours = elapsed / 3'600'000LL; hours != 0)
        return m.hoursAgo(hours);
    return m.minutesAgo(elapsed / 60'000LL);
}

QString formatArticleTime(std::int64_t seconds)
{
    const QDateTime at = panelDateTime(seconds);
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

std::function<std::optional<QString>()> KnowledgeServices::localeOf(base::rx::Container& container)
{
    // The closure holds a bare pointer, so container must outlive it. Reading inside the call lets
    // a changed locale apply to the next request.
    return [c = &container]() { return c->read(storage::appSettingProvider).locale; };
}

KnowledgeServices KnowledgeServices::standard()
{
    KnowledgeServices s;
    s.storedLocale = []() -> std::optional<QString> {
        // Looked up on each call, so the services can be made before the container exists; until
        // then the language falls back to "zh-CN".
        const auto& container = storage::globalState().container;
        if (!container)
            return std::nullopt;
        return container->read(storage::appSettingProvider).locale;
    };
    s.fetchList = [](QString language) { return account::fetchKnowledgeList(account::initPanelApiService(), language); };
    s.fetchDetail = [](std::int64_t id, QString language) {
        return account::fetchKnowledgeDetail(account::initPanelApiService(), id, language);
    };
    return s;
}

KnowledgeCenterState::KnowledgeCenterState(KnowledgeServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
{
}

QString KnowledgeCenterState::knowledgeLanguageCode() const
{
    // An unset reader counts as no stored locale, because calling an empty std::function throws.
    return commerce::knowledgeLanguageCode(services_.storedLocale ? services_.storedLocale() : std::nullopt);
}

QCoro::Task<> KnowledgeCenterState::loadKnowledgeList()
{
    QPointer<KnowledgeCenterState> self(this);
    // Each load takes its own number. If load 2 starts while load 1 waits, load 1 finds 1 != 2 and
    // leaves every field, isLoading_ included, to load 2.
    const std::uint64_t serial = ++serial_;
    isLoading_ = true;
    errorMessage_.reset();
    emit changed();
    std::optional<account::KnowledgeListResponse> answer;
    std::optional<QString> failure;
    try {
        // The language is worked out inside the try, so an exception from the locale reader also
        // ends as a failure text.
        auto task = services_.fetchList(knowledgeLanguageCode());
        answer = co_await task;
    } catch (...) {
        failure = currentFailure();
    }
    // A page closed meanwhile, or a later load started: this answer is stale.
    if (!self || serial != serial_)
        co_return;
    // A failed reload keeps the categories of the previous load; only errorMessage_ tells of the
    // failure.
    if (answer)
        categories_ = std::move(answer->data);
    else
        errorMessage_ = failure;
    // Lowered after the result is stored, so a listener on changed() finds the flag and the data
    // in agreement.
    isLoading_ = false;
    emit changed();
}

KnowledgeArticleState::KnowledgeArticleState(std::int64_t articleId, KnowledgeServices services, QObject* parent)
    : QObject(parent)
    , articleId_(articleId)
    , services_(std::move(services))
{
}

QString KnowledgeArticleState::knowledgeLanguageCode() const
{
    return commerce::knowledgeLanguageCode(services_.storedLocale ? services_.storedLocale() : std::nullopt);
}

QCoro::Task<> KnowledgeArticleState::loadKnowledgeArticle()
{
    QPointer<KnowledgeArticleState> self(this);
    const std::uint64_t serial = ++serial_;
    isLoading_ = true;
    errorMessage_.reset();
    emit changed();
    std::optional<account::KnowledgeDetailResponse> answer;
    std::optional<QString> failure;
    try {
        auto task = services_.fetchDetail(articleId_, knowledgeLanguageCode());
        answer = co_await task;
    } catch (...) {
        failure = currentFailure();
    }
    // self is tested first because serial_ is a member and must not be read once the object is
    // gone.
    if (!self || serial != serial_)
        co_return;
    // As with the list, a failure leaves an article loaded earlier in place.
    if (answer)
        article_ = std::move(answer->data);
    else
        errorMessage_ = failure;
    isLoading_ = false;
    emit changed();
}

}  // namespace corvanta::commerce
