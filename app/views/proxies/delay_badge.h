#pragma once
// The delay of a proxy as a small coloured badge: nothing for an untested,
// running or failed test, else the shown delay and "ms", green below 100,
// orange below 200, red from 200.
//
//   auto* badge = new DelayBadge(container, QStringLiteral("HK 01"), group.testUrl, isNarrow);

#include <optional>

#include <QColor>
#include <QWidget>

#include "base/rx.h"

namespace corvanta::views {

QColor delayColor(int delay);

class DelayBadge : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DelayBadge)

public:
    DelayBadge(base::rx::Container& container, const QString& proxyName, const std::optional<QString>& testUrl,
               bool compact, QWidget* parent = nullptr);

    std::optional<int> delay() const { return delay_; }
    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setDelay(std::optional<int> delay);

    std::optional<int> delay_;
    bool compact_;
};

}  // namespace corvanta::views
