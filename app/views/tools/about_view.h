#pragma once
// The about page: the version header, whose five quick taps switch developer
// mode on, and the manual update check.
//
//   auto* page = new AboutView(container);

#include <functional>
#include <optional>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "base/rx.h"
#include "base/scheduler.h"

namespace corvanta::views {

namespace rx = base::rx;

// Runs onMultiTap after five taps on the child, each within 500 ms of the one
// before; a longer pause starts the count again.
class MultiTapDetector : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MultiTapDetector)

public:
    static constexpr int taps = 5;
    static constexpr base::Millis gap{500};
    MultiTapDetector(QWidget* child, std::function<void()> onMultiTap, QWidget* parent = nullptr);
    ~MultiTapDetector() override;
    void handleTap();
    int tapCount() const { return tapCount_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void resetSeries();

    std::function<void()> onMultiTap_;
    int tapCount_ = 0;
    std::optional<base::TimerHandle> resetTimer_;
};

// developerMode on and the "enabled" message, whatever the value was.
void enableDeveloperMode(QWidget* context, rx::Container& c);

// The update check behind the page's entry: the offer, then the update
// dialog while the page is shown. The fetch is a seam for tests.
using FetchOffer = std::function<QCoro::Task<std::optional<base::Json>>()>;
QCoro::Task<> checkUpdateFromAbout(QPointer<QWidget> page, FetchOffer fetch = {});

class AboutView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutView)

public:
    explicit AboutView(rx::Container& c, QWidget* parent = nullptr);
    MultiTapDetector* detector() const { return detector_; }

private:
    MultiTapDetector* detector_;
};

}  // namespace corvanta::views
