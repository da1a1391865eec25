#pragma once
// The landing proxies: "none" and one row per stored item as a single
// choice (a tap makes the row the active exit), each item with edit and
// delete; the add button opens LandingProxyDialog. Opened from its
// Feature-sheet card at most 400 wide.
//
//   auto* page = new LandingProxyPage(landingServices());

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "editors/landing/landing_proxy_page_state.h"

class QVBoxLayout;

namespace corvanta::widgets {
class PageScaffold;
}

namespace corvanta::editors {

// What the landing editor reaches: the store and the core restart.
struct LandingServices {
    std::shared_ptr<LandingProxyStore> store;
    LandingProxyPageState::RestartCore restartCore;
};
// The process-wide ones: the application's preferences and controller.
LandingServices landingServices();

inline constexpr int landingPageWidth = 400;

class LandingProxyPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LandingProxyPage)

public:
    explicit LandingProxyPage(LandingServices services, QWidget* parent = nullptr);

    LandingProxyPageState& state() const { return *state_; }
    widgets::PageScaffold* scaffold() const { return scaffold_; }
    // The choice rows: "none" first, then one per item (for tests).
    const std::vector<QWidget*>& rows() const { return rows_; }

    // What the rows' controls do.
    QCoro::Task<> addInteractive();
    QCoro::Task<> editInteractive(QString id);
    QCoro::Task<> removeInteractive(QString id);

private:
    void rebuild();
    QWidget* makeRow(const std::optional<LandingProxy>& item, bool chosen);

    LandingProxyPageState* state_;
    widgets::PageScaffold* scaffold_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    std::vector<QWidget*> rows_;
};

}  // namespace corvanta::editors
