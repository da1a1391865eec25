#pragma once
// The notice centre's state: the visible notices of the panel, which cards
// are open, and the refresh throttle (2 s after each accepted start). No
// pixels: the page binds to it.
//
//   auto* state = new NoticeCenterState(NoticeServices::standard(), initial, page);
//   base::detach(state->loadNotices());

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "base/scheduler.h"

namespace corvanta::commerce {

// One notice as its card reads it, the defaults filled in.
struct NoticeFields {
    QString title;      // "Notice center" when absent
    QString content;    // "" when absent
    QString imageUrl;   // "" for no picture
    std::optional<std::int64_t> createdAt;
    bool operator==(const NoticeFields&) const = default;
};

// The card's fields, or none (with one log line naming the key) when a key
// holds a value of the wrong kind.
std::optional<NoticeFields> readNotice(const base::Json& notice);
// "show" is the bool true or the integer 1.
bool isVisibleNotice(const base::Json& notice);
// The local date of Unix seconds as "yyyy-MM-dd"; "" outside the date range.
QString noticeDate(std::int64_t seconds);

struct NoticeServices {
    std::function<QCoro::Task<std::vector<base::Json>>()> fetchNotices;
    static NoticeServices standard();
};

class NoticeCenterState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoticeCenterState)

public:
    static constexpr std::chrono::milliseconds refreshGap{2000};

    // Non-empty initialNotices are shown at once (wrong-typed ones left out),
    // otherwise the caller starts loadNotices.
    NoticeCenterState(NoticeServices services, std::vector<base::Json> initialNotices, QObject* parent = nullptr);

    const std::vector<base::Json>& notices() const { return notices_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::map<int, bool>& expandedNotices() const { return expandedNotices_; }
    bool isExpanded(int index) const;
    const std::optional<base::TimePoint>& lastLoadAt() const { return lastLoadAt_; }
    bool isRefreshing() const { return isRefreshing_; }
    // Whether the start needs a load (no initial notices were shown).
    bool needsLoad() const { return isLoading_ && !lastLoadAt_; }

    // Refused within 2 s of the last accepted start (signal refused, nothing
    // else changes); never throws.
    QCoro::Task<> loadNotices();
    void toggleNotice(int index);

signals:
    void changed();
    void refused();
    // Only the open state of index changed.
    void toggled(int index);

private:
    void closeAll();

    NoticeServices services_;
    std::vector<base::Json> notices_;
    bool isLoading_ = true;
    std::optional<QString> errorMessage_;
    std::map<int, bool> expandedNotices_;
    std::optional<base::TimePoint> lastLoadAt_;
    bool isRefreshing_ = false;
    std::uint64_t serial_ = 0;
};

}  // namespace corvanta::commerce
