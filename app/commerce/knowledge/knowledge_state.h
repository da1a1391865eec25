#pragma once
// The knowledge centre's states: the category list and one article, loaded
// in the language of the stored locale setting. No pixels: the pages bind to
// them, tests drive them with the panel stand-in.
//
//   auto* state = new KnowledgeCenterState(KnowledgeServices::standard(), page);
//   base::detach(state->loadKnowledgeList());

#include <cstdint>
#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include "account/records/support_records.h"

namespace corvanta::base::rx {
class Container;
}

namespace corvanta::commerce {

// The language of every knowledge request for a stored locale text: "zh-CN"
// when none is stored or it cannot be parsed, "zh-TW" for Chinese of Taiwan,
// "zh-CN" for any other Chinese, else the language code alone.
QString knowledgeLanguageCode(const std::optional<QString>& storedLocale);

// The age of an article updated at Unix seconds, against the scheduler's now:
// minutes, hours or days ago, or its local date from 7 days on.
QString formatRelativeTime(std::int64_t seconds);
// Unix seconds as local "yyyy-MM-dd HH:mm".
QString formatArticleTime(std::int64_t seconds);

// What the knowledge pages reach outside; standard() gives the panel's and
// the stored locale of the global state.
struct KnowledgeServices {
    std::function<std::optional<QString>()> storedLocale;
    std::function<QCoro::Task<account::KnowledgeListResponse>(QString language)> fetchList;
    std::function<QCoro::Task<account::KnowledgeDetailResponse>(std::int64_t id, QString language)> fetchDetail;

    static KnowledgeServices standard();
    // The locale read once per request from container's app settings.
    static std::function<std::optional<QString>()> localeOf(base::rx::Container& container);
};

using KnowledgeCategories = base::OrderedMap<QString, std::vector<account::KnowledgeListItem>>;

class KnowledgeCenterState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KnowledgeCenterState)

public:
    explicit KnowledgeCenterState(KnowledgeServices services, QObject* parent = nullptr);

    const std::optional<KnowledgeCategories>& categories() const { return categories_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const KnowledgeServices& services() const { return services_; }

    // Never throws; the newest load wins, an older answer is dropped, and
    // nothing lands once the state is gone.
    QCoro::Task<> loadKnowledgeList();
    QString knowledgeLanguageCode() const;

signals:
    void changed();

private:
    KnowledgeServices services_;
    std::optional<KnowledgeCategories> categories_;
    bool isLoading_ = true;
    std::optional<QString> errorMessage_;
    std::uint64_t serial_ = 0;
};

class KnowledgeArticleState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KnowledgeArticleState)

public:
    KnowledgeArticleState(std::int64_t articleId, KnowledgeServices services, QObject* parent = nullptr);

    std::int64_t articleId() const { return articleId_; }
    const std::optional<account::KnowledgeArticle>& article() const { return article_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }

    QCoro::Task<> loadKnowledgeArticle();
    QString knowledgeLanguageCode() const;

signals:
    void changed();

private:
    std::int64_t articleId_;
    KnowledgeServices services_;
    std::optional<account::KnowledgeArticle> article_;
    bool isLoading_ = true;
    std::optional<QString> errorMessage_;
    std::uint64_t serial_ = 0;
};

}  // namespace corvanta::commerce
