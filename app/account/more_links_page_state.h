#pragma once
// The links page without its widgets: the banner entries of the client
// configuration and the links document, their loads, the rate-limited
// refresh and opening a link. Each action looks at a guard after every wait:
// a page disposed meanwhile changes nothing and shows nothing.
//
//   auto* state = new MoreLinksPageState(MoreLinksEnvironment::standard(), hooks, page);
//   state->start();                       // both loads, not awaited
//   co_await state->refreshMoreLinks();   // the refresh button

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include "account/records/client_config.h"
#include "base/scheduler.h"

namespace corvanta::account {

// Between two reloads by the refresh button.
inline constexpr std::chrono::milliseconds moreLinksRefreshLimit{1000};
inline constexpr std::chrono::milliseconds refreshTooFrequentNoticeTime{1500};
inline constexpr std::chrono::milliseconds unableToOpenLinkNoticeTime{4000};

// What the page reads from. standard() gives the process-wide ones.
struct MoreLinksEnvironment {
    std::function<std::shared_ptr<const ClientConfig>()> currentClientConfig;
    std::function<QCoro::Task<ClientConfig>()> getClientConfig;
    std::function<QCoro::Task<std::optional<MoreLinks>>(QString source)> fetchMoreLinks;

    static MoreLinksEnvironment standard();
};

// What the page's widget does for the state.
struct MoreLinksPageHooks {
    // Whether the page is still on screen.
    std::function<bool()> isMounted;
    // A notice over the page for duration; floating or across the bottom.
    std::function<void(const QString& text, std::chrono::milliseconds duration, bool floating)> showMessage;
};

struct MoreLinksFields {
    std::optional<MoreLinks> links;
    bool isLoadingLinks = true;
    std::optional<QString> errorText;
    std::optional<base::TimePoint> lastRefreshTime;
    std::vector<CarouselItem> carouselItems;
    bool isLoadingCarousel = true;
};

// What the page shows, first match wins.
enum class MoreLinksView { loading, error, empty, content };
MoreLinksView moreLinksViewOf(const MoreLinksFields& fields);

// The items of group a tile is shown for, in document order.
std::vector<MoreLinkItem> visibleMoreLinkItems(const MoreLinkGroup& group);

// The error text of a failed links load, for what escaped the loader.
QString moreLinksErrorText(std::exception_ptr failure);

class MoreLinksPageState final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoreLinksPageState)

public:
    MoreLinksPageState(MoreLinksEnvironment environment, MoreLinksPageHooks hooks, QObject* parent = nullptr);

    const MoreLinksFields& fields() const { return fields_; }
    MoreLinksView view() const { return moreLinksViewOf(fields_); }

    // The initial set-up: both loads at once, not awaited.
    void start();
    // The links document; a failure becomes errorText.
    QCoro::Task<> loadLinks();
    QCoro::Task<> loadCarouselItems();
    // Pull-to-refresh: both loads, done when both are; not rate-limited.
    QCoro::Task<> loadMoreLinks();
    // The refresh and retry buttons: loadMoreLinks at most once a second.
    QCoro::Task<> refreshMoreLinks();
    // Hands an http(s) link to the browser; anything else, or a link the
    // system refuses, shows unableToOpenLink.
    void openMoreLink(const MoreLinkItem& item);

signals:
    void changed();

private:
    bool mounted() const;
    void update(const std::function<void(MoreLinksFields&)>& change);
    void showMessage(const QString& text, std::chrono::milliseconds duration, bool floating);

    MoreLinksEnvironment environment_;
    MoreLinksPageHooks hooks_;
    MoreLinksFields fields_;
};

}  // namespace corvanta::account
