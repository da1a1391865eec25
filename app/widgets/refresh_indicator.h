#pragma once
// Pull to refresh over a scroll area: a drag or wheel past the top by 40
// shows a circular indicator and runs the action once; F5 runs it too.
// Pulls while a run is going on are ignored.
//
//   auto* refresh = new RefreshIndicator(list, [this]() -> QCoro::Task<> { co_await reload(); }, this);

#include <functional>

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QAbstractScrollArea;

namespace corvanta::widgets {

class CircularProgress;

class RefreshIndicator : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RefreshIndicator)

public:
    static constexpr double trigger = 40;
    static constexpr double stroke = 2.5;
    using Action = std::function<QCoro::Task<>()>;
    // Takes over area and shows it.
    RefreshIndicator(QAbstractScrollArea* area, Action action, QWidget* parent = nullptr);

    // Runs the action unless a run is going on.
    void refresh();
    bool isRefreshing() const { return running_; }
    // How far the current pull has gone past the top.
    double pull() const { return pull_; }
    CircularProgress* indicator() const { return indicator_; }
    QAbstractScrollArea* area() const { return area_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool atTop() const;
    void setPull(double pull);
    void placeIndicator();

    QAbstractScrollArea* area_;
    Action action_;
    CircularProgress* indicator_;
    double pull_ = 0;
    bool running_ = false;
    bool dragging_ = false;
    int dragStartY_ = 0;
};

}  // namespace corvanta::widgets
