#pragma once
// The outermost listener of the root tree, for the life of the UI: saves the
// configuration 600 ms after it changed, refreshes the groups when asked,
// drives the system DNS, follows the application's lifecycle and the system
// brightness, and resumes rendering when the pointer moves over it. None of
// its listeners fires for the value present when it starts.
//
//   auto* wrapper = new AppStateManager(container, content, AppStateManager::defaultServices());

#include <functional>
#include <memory>

#include <QWidget>

#include "base/rx.h"
#include "core/enums.h"

namespace corvanta::storage {
class ConfigAutoSave;
}

namespace corvanta::shell {
class SystemDns;
}  // namespace corvanta::shell

namespace corvanta::window {

class AppController;

// Resumes rendering when the pointer moves over its child; passes every
// event on. The home frame's wrapper: it registers nothing else, the root's
// AppStateManager holds the listeners.
class AppStateWrapper : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppStateWrapper)

public:
    explicit AppStateWrapper(QWidget* child, std::function<void()> onHover = {}, QWidget* parent = nullptr);
    ~AppStateWrapper() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Application-wide events (the palette) for subclasses.
    virtual void applicationEvent(QEvent*) {}

private:
    std::function<void()> onHover_;
};

class AppStateManager final : public AppStateWrapper {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppStateManager)

public:
    struct Services {
        AppController* controller = nullptr;
        // Null where the platform has none: no DNS listener.
        shell::SystemDns* systemDns = nullptr;
        std::function<void()> resume;      // of the render pause
        std::function<bool()> prefersDark;  // the platform's brightness
    };
    // The process's controller, system DNS and render pause.
    static Services defaultServices();

    AppStateManager(base::rx::Container& container, QWidget* child, Services services, QWidget* parent = nullptr);
    ~AppStateManager() override;

    // "AppLifecycleState." and the state's name, as logged.
    static QString lifecycleText(Qt::ApplicationState state);

    void onLifecycleChanged(Qt::ApplicationState state);
    void onBrightnessChanged();

protected:
    void applicationEvent(QEvent* event) override;

private:
    base::rx::Container& container_;
    Services services_;
    std::unique_ptr<storage::ConfigAutoSave> autoSave_;
    base::rx::Subscription groups_;
    base::rx::Subscription dns_;
};

}  // namespace corvanta::window
