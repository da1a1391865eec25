/*
 * Stands in for the platform window: the action overrides append one line of text each to a shared
 * list, so a test can compare what was asked and in which order. The state queries answer from
 * plain fields that a test may set beforehand, and they leave no entry in the list. Actions with a
 * matching field update it too, so a later query agrees with the last request. No real window is
 * involved, and the overrides raise no events.
 */
#pragma once
// A window manager that records every call in order ("show", "setSize 680x580",
// ...) and answers from its own fields; tests raise events with fire().

#include <QStringList>

#include "platform/window_manager.h"

namespace corvanta::test {

class FakeWindowManager final : public platform::WindowManager {
public:
    QStringList calls;
    // Replaced by waitUntilReadyToShow() and setSize(), so getSize() answers with the last size
    // asked for.
    QSizeF size{0, 0};
    bool maximized = false;
    // No override writes this; a test sets it to steer isAlwaysOnTop().
    bool alwaysOnTop = false;
    bool preventClose = false;
    std::optional<platform::WindowOptions> options;

    // maximize() and the other overrides do not emit, so a test that needs listeners to hear of a
    // change must raise the event here as well.
    void fire(const QString& eventName) { emitEvent(eventName); }

    void ensureInitialized() override { calls << QStringLiteral("ensureInitialized"); }
    void waitUntilReadyToShow(const platform::WindowOptions& o, const std::function<void()>& ready) override
    {
        // Recorded before ready runs, so whatever the callback calls, such as show(), lands after
        // this entry.
        calls << QStringLiteral("waitUntilReadyToShow %1 min %2").arg(text(o.size), text(o.minimumSize));
        options = o;
        size = o.size;
        // Runs within this call, as there is nothing to wait for; an empty function is skipped
        // because calling it would throw.
        if (ready)
            ready();
    }
    void setTitleBarStyle(platform::TitleBarStyle style, bool buttons) override
    {
        // The bool is formatted as a number, so the entry ends in buttons=1 or buttons=0.
        calls << QStringLiteral("setTitleBarStyle %1 buttons=%2")
                     .arg(style == platform::TitleBarStyle::hidden ? "hidden" : "normal")
                     .arg(buttons);
    }
    void setMaximizable(bool on) override { calls << QStringLiteral("setMaximizable %1").arg(on); }
    void setPreventClose(bool on) override
    {
        preventClose = on;
        calls << QStringLiteral("setPreventClose %1").arg(on);
    }
    void show() override { calls << QStringLiteral("show"); }
    void hide() override { calls << QStringLiteral("hide"); }
    void focus() override { calls << QStringLiteral("focus"); }
    void setSkipTaskbar(bool on) override { calls << QStringLiteral("setSkipTaskbar %1").arg(on); }
    QSizeF getSize() override { return size; }
    void setSize(const QSizeF& s) override
    {
        size = s;
        calls << QStringLiteral("setSize %1").arg(text(s));
    }
    void center() override { calls << QStringLiteral("center"); }
    void close() override { calls << QStringLiteral("close"); }
    bool isMaximized() override { return maximized; }
    void maximize() override
    {
        maximized = true;
        calls << QStringLiteral("maximize");
    }
    void unmaximize() override
    {
        maximized = false;
        calls << QStringLiteral("unmaximize");
    }
    bool isAlwaysOnTop() override { return alwaysOnTop; }
    void startDragging() override { calls << QStringLiteral("startDragging"); }

    // Whole sizes print without decimals: QSizeF(680, 580) gives "680x580".
    static QString text(const QSizeF& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }
};

}  // namespace corvanta::test
