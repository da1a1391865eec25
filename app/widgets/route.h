#pragma once
// One entry of a Navigator's stack: a page, a dialog or a sheet. It builds
// its widget when pushed, animates in and out, and completes exactly once:
// with the value it is popped with, or with none (popped without one,
// removed, or its navigator destroyed).

#include <any>
#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "base/coro.h"

class QWidget;

namespace corvanta::widgets {

class Navigator;

using RouteResult = std::optional<std::any>;

// The property under which a pushed route's widget carries its Route.
inline constexpr char routeProperty[] = "corvantaRoute";

class Route : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Route)

public:
    explicit Route(QString name = {});
    ~Route() override;

    const QString& name() const { return name_; }
    Navigator* navigator() const;
    // The widget the route shows in its navigator; null before the push.
    QWidget* widget() const { return widget_; }
    bool isCompleted() const { return completion_.isSet(); }
    // Still on its navigator's stack (not popped or leaving).
    bool isActive() const { return active_; }
    // Whether the route hides the routes below it once it has come in.
    virtual bool opaque() const { return true; }

    // Removes this route from its navigator (wherever it is on the stack)
    // with result; a second call does nothing.
    void close(RouteResult result = std::nullopt);
    template <typename T>
    void closeWith(T value)
    {
        close(std::any(std::move(value)));
    }

    // The result a removal without one takes (back, barrier, a pop without
    // value), for a page that hands back its edits however it is left. Not
    // used when the navigator goes away.
    void setResultWhenLeft(std::function<RouteResult()> result) { resultWhenLeft_ = std::move(result); }

    // The route whose widget holds w (nearest).
    static Route* of(const QWidget* w);

    // Awaits the result.
    auto wait() const { return completion_.wait(); }

protected:
    // Builds the route's widget as a child of parent (the navigator).
    virtual QWidget* createWidget(QWidget* parent) = 0;
    // Enter and leave animations; each calls done once at rest.
    virtual void animateIn(std::function<void()> done) { done(); }
    virtual void animateOut(std::function<void()> done) { done(); }
    // The widget to focus when the route comes in.
    virtual QWidget* focusTarget() const { return widget_; }

private:
    friend class Navigator;
    void complete(RouteResult result);

    QString name_;
    QPointer<Navigator> navigator_;
    QPointer<QWidget> widget_;
    bool active_ = false;
    bool entering_ = false;
    base::Completion<RouteResult> completion_;
    std::function<RouteResult()> resultWhenLeft_;
};

// Casts a route result to T; none when absent or of another type.
template <typename T>
std::optional<T> routeValue(const RouteResult& result)
{
    if (!result)
        return std::nullopt;
    if constexpr (std::is_same_v<T, std::any>)
        return *result;
    else if (const T* v = std::any_cast<T>(&*result))
        return *v;
    return std::nullopt;
}

}  // namespace corvanta::widgets
