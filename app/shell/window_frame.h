#pragma once
// The title strip drawn over the content where the system title bar is
// hidden (macOS 11 and later, mobile view): a 28-pixel band in the scheme's
// secondary colour at alpha 38 with the product name, that drags the window
// and maximises it on a double click. Everywhere else the frame is the
// content alone.

#include <functional>

#include <QColor>
#include <QWidget>

#include "base/rx.h"

namespace corvanta::platform {
class WindowManager;
}

namespace corvanta::shell {

class WindowHeader final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowHeader)
public:
    // Reads is-maximised, then is-always-on-top.
    WindowHeader(platform::WindowManager& manager, QWidget* parent = nullptr);

    bool isMaximized() const { return maximized_; }
    bool isAlwaysOnTop() const { return alwaysOnTop_; }
    // Where the strip finds the current scheme's secondary colour (the kit's
    // theme, set by the entry point); the default seed's light scheme without.
    using ColorSource = std::function<QColor(const QWidget*)>;
    static void setSecondaryColorSource(ColorSource source);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    platform::WindowManager& manager_;
    bool maximized_ = false;
    bool alwaysOnTop_ = false;
};

class WindowFrame final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowFrame)
public:
    WindowFrame(base::rx::Container& container, platform::WindowManager& manager, QWidget* content,
                QWidget* parent = nullptr);

    WindowHeader* header() const { return header_; }  // null while not shown
    bool showsStrip() const { return header_ != nullptr && header_->isVisible(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply(bool withStrip);

    platform::WindowManager& manager_;
    QWidget* content_;
    WindowHeader* header_ = nullptr;
    bool withStrip_ = false;
};

}  // namespace corvanta::shell
