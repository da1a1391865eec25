/*
 * Turns the Qt events of one QMainWindow into named events for listeners, and carries out window
 * operations on it. An event filter sees each event before the window does and passes it on
 * through emitEvent. Resizes and moves are reported at once and again when a restarted timer runs
 * out. The window is held by a QPointer, so once it is gone the operations do nothing or give
 * empty answers.
 */
#include "platform/window_manager.h"

#include <algorithm>
#include <cmath>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace corvanta::platform {

namespace {
// Not owned: whoever sets a manager keeps it alive, and must set another or null before destroying
// it.
WindowManager* currentManager = nullptr;

// A dimension that is no number leaves the window's own.
int toPixels(double value, int current)
{
    // 799.5 becomes 800; NaN or infinity gives current. The test comes first because lround has no
    // usable result for those.
    return std::isfinite(value) ? int(std::lround(value)) : current;
}
}  // namespace

void WindowManager::addListener(WindowListener* listener)
{
    // A listener added twice is told once. The pointer is not owned, so it must be removed before
    // the listener is destroyed.
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void WindowManager::removeListener(WindowListener* listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void WindowManager::emitEvent(const QString& eventName)
{
    // A listener may remove itself (or another) while being told.
    const std::vector<WindowListener*> listeners = listeners_;
    // Walks the copy but checks the live list before each call. If A removes B, B is skipped even
    // if already deleted; a listener added meanwhile waits for the next event.
    for (WindowListener* l : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end())
            l->onWindowEvent(eventName);
}

class QtWindowManager::EventFilter final : public QObject {
public:
    explicit EventFilter(QtWindowManager& owner) : owner_(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Close:
            // Without preventClose_ the window closes and no "close" event is emitted. With it,
            // ignore() is what tells Qt to keep the window open, as a close event starts out
            // accepted; returning true keeps the event from the window's own handler.
            if (!owner_.preventClose_)
                break;
            event->ignore();
            owner_.emitEvent(QStringLiteral("close"));
            return true;
        case QEvent::WindowActivate:
            owner_.emitEvent(QStringLiteral("focus"));
            break;
        case QEvent::WindowDeactivate:
            owner_.emitEvent(QStringLiteral("blur"));
            break;
        case QEvent::WindowStateChange:
            if (owner_.window_)
                owner_.onStateChange(static_cast<QWindowStateChangeEvent*>(event)->oldState(),
                                     owner_.window_->windowState());
            break;
        case QEvent::Resize:
            owner_.emitEvent(QStringLiteral("resize"));
            // Each resize restarts the wait: with resizes at 0, 150 and 300 ms, "resized" comes
            // once, at about 500 ms. Moves have a timer of their own.
            owner_.resized_.cancel();
            owner_.resized_ = base::scheduler().singleShot(settleDelay, [this] { owner_.emitEvent(QStringLiteral("resized")); });
            break;
        case QEvent::Move:
            owner_.emitEvent(QStringLiteral("move"));
            owner_.moved_.cancel();
            owner_.moved_ = base::scheduler().singleShot(settleDelay, [this] { owner_.emitEvent(QStringLiteral("moved")); });
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QtWindowManager& owner_;
};

QtWindowManager::QtWindowManager(QMainWindow* window) : window_(window), filter_(new EventFilter(*this))
{
    // window must not be null here; later uses check the QPointer.
    window->installEventFilter(filter_);
}

QtWindowManager::~QtWindowManager()
{
    // The timers call through filter_, so they are cancelled before it is deleted.
    resized_.cancel();
    moved_.cancel();
    if (window_)
        window_->removeEventFilter(filter_);
    delete filter_;
}

void QtWindowManager::onStateChange(Qt::WindowStates before, Qt::WindowStates now)
{
    // The states are bit flags, so one change can emit several events: from maximized to full
    // screen alone gives "unmaximize", then "enter-full-screen". If the maximized bit stays set
    // while minimizing, only "minimize" is emitted.
    const auto entered = [&](Qt::WindowState s) { return !(before & s) && (now & s); };
    const auto left = [&](Qt::WindowState s) { return (before & s) && !(now & s); };
    if (entered(Qt::WindowMinimized))
        emitEvent(QStringLiteral("minimize"));
    if (left(Qt::WindowMinimized))
        emitEvent(QStringLiteral("restore"));
    if (entered(Qt::WindowMaximized))
        emitEvent(QStringLiteral("maximize"));
    if (left(Qt::WindowMaximized))
        emitEvent(QStringLiteral("unmaximize"));
    if (entered(Qt::WindowFullScreen))
        emitEvent(QStringLiteral("enter-full-screen"));
    if (left(Qt::WindowFullScreen))
        emitEvent(QStringLiteral("leave-full-screen"));
}

void QtWindowManager::waitUntilReadyToShow(const WindowOptions& options, const std::function<void()>& ready)
{
    if (window_) {
        // The minimum goes first, so that the resize is held to it: a width of 600 under a minimum
        // of 800 gives 800.
        window_->setMinimumSize(toPixels(options.minimumSize.width(), 0), toPixels(options.minimumSize.height(), 0));
        setSize(options.size);
    }
    if (ready)
        ready();
}

void QtWindowManager::setTitleBarStyle(TitleBarStyle style, bool)
{
    titleBarStyle_ = style;
}

void QtWindowManager::setMaximizable(bool maximizable)
{
    // Qt hides a visible window when its flags change, so call this before show() or show the
    // window again.
    if (window_)
        window_->setWindowFlag(Qt::WindowMaximizeButtonHint, maximizable);
}

void QtWindowManager::show()
{
    if (!window_)
        return;
    // show() alone would leave the window minimized. showNormal() also clears the maximized state.
    if (window_->isMinimized())
        window_->showNormal();
    else
        window_->show();
}

void QtWindowManager::hide()
{
    if (window_)
        window_->hide();
}

void QtWindowManager::focus()
{
    if (!window_)
        return;
    window_->raise();
    window_->activateWindow();
}

QSizeF QtWindowManager::getSize()
{
    return window_ ? QSizeF(window_->size()) : QSizeF();
}

void QtWindowManager::setSize(const QSizeF& size)
{
    if (window_)
        window_->resize(toPixels(size.width(), window_->width()), toPixels(size.height(), window_->height()));
}

void QtWindowManager::center()
{
    if (!window_)
        return;
    QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame includes the title bar and borders, and move() places the frame's corner. An
    // 800x600 frame in an available area of 1920x1040 at 0,0 goes to 560,220.
    QRect frame = window_->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window_->move(frame.topLeft());
}

void QtWindowManager::close()
{
    // Passes through the event filter too, so while preventClose_ is on this only emits "close".
    if (window_)
        window_->close();
}

bool QtWindowManager::isMaximized()
{
    return window_ && window_->isMaximized();
}

void QtWindowManager::maximize()
{
    if (window_)
        window_->showMaximized();
}

void QtWindowManager::unmaximize()
{
    // Also leaves the minimized and full-screen states, and shows a hidden window.
    if (window_)
        window_->showNormal();
}

bool QtWindowManager::isAlwaysOnTop()
{
    return window_ && window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void QtWindowManager::startDragging()
{
    // There is no window handle until the native window has been created.
    if (window_ && window_->windowHandle())
        window_->windowHandle()->startSystemMove();
}

WindowManager* windowManager()
{
    return currentManager;
}

void setWindowManager(WindowManager* manager)
{
    currentManager = manager;
}

}  // namespace corvanta::platform
