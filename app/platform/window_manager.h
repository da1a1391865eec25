#pragma once
// The operations and events of the one application window. The real one
// drives the host's QMainWindow; tests use a recording fake.
//
//   wm.waitUntilReadyToShow({size, minimumSize}, [&] { wm.setPreventClose(true); });
//   wm.addListener(&listener);     // "close", "focus", "minimize", "resized", ...

#include <functional>
#include <vector>

#include <QPointer>
#include <QSizeF>
#include <QString>

#include "base/scheduler.h"

#include <QMainWindow>

namespace corvanta::platform {

enum class TitleBarStyle { normal, hidden };

struct WindowOptions {
    QSizeF size;
    QSizeF minimumSize;
    bool operator==(const WindowOptions&) const = default;
};

// Event names: "close", "focus", "blur", "maximize", "unmaximize",
// "minimize", "restore", "resize", "resized", "move", "moved",
// "enter-full-screen", "leave-full-screen", "docked", "undocked".
class WindowListener {
public:
    virtual ~WindowListener() = default;
    virtual void onWindowEvent(const QString& eventName) = 0;
};

class WindowManager {
public:
    virtual ~WindowManager() = default;

    virtual void ensureInitialized() = 0;
    // Applies the size and the minimum size, then runs ready.
    virtual void waitUntilReadyToShow(const WindowOptions& options, const std::function<void()>& ready) = 0;
    virtual void setTitleBarStyle(TitleBarStyle style, bool windowButtonVisible) = 0;
    virtual void setMaximizable(bool maximizable) = 0;
    // While on, the close button only produces the "close" event.
    virtual void setPreventClose(bool prevent) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual void setSkipTaskbar(bool skip) = 0;
    virtual QSizeF getSize() = 0;
    virtual void setSize(const QSizeF& size) = 0;
    virtual void center() = 0;
    virtual void close() = 0;
    virtual bool isMaximized() = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual bool isAlwaysOnTop() = 0;
    virtual void startDragging() = 0;

    void addListener(WindowListener* listener);
    void removeListener(WindowListener* listener);

protected:
    void emitEvent(const QString& eventName);

private:
    std::vector<WindowListener*> listeners_;
};

// Over the host's window. The system title bar stays; the title-bar style
// and skip-taskbar are kept, without effect on this platform.
class QtWindowManager final : public WindowManager {
public:
    explicit QtWindowManager(QMainWindow* window);
    ~QtWindowManager() override;

    void ensureInitialized() override {}
    void waitUntilReadyToShow(const WindowOptions& options, const std::function<void()>& ready) override;
    void setTitleBarStyle(TitleBarStyle style, bool windowButtonVisible) override;
    void setMaximizable(bool maximizable) override;
    void setPreventClose(bool prevent) override { preventClose_ = prevent; }
    void show() override;
    void hide() override;
    void focus() override;
    void setSkipTaskbar(bool skip) override { skipTaskbar_ = skip; }
    QSizeF getSize() override;
    void setSize(const QSizeF& size) override;
    void center() override;
    void close() override;
    bool isMaximized() override;
    void maximize() override;
    void unmaximize() override;
    bool isAlwaysOnTop() override;
    void startDragging() override;

    bool preventClose() const { return preventClose_; }
    bool skipTaskbar() const { return skipTaskbar_; }
    TitleBarStyle titleBarStyle() const { return titleBarStyle_; }

    // The quiet period after the last resize (or move) before "resized" ("moved").
    static constexpr base::Millis settleDelay{200};

private:
    class EventFilter;
    void onStateChange(Qt::WindowStates before, Qt::WindowStates now);

    QPointer<QMainWindow> window_;
    EventFilter* filter_ = nullptr;
    bool preventClose_ = false;
    bool skipTaskbar_ = false;
    TitleBarStyle titleBarStyle_ = TitleBarStyle::normal;
    base::TimerHandle resized_;
    base::TimerHandle moved_;
};

// The window manager of this process (none until the entry point sets it).
WindowManager* windowManager();
void setWindowManager(WindowManager* manager);

}  // namespace corvanta::platform
