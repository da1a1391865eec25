/*
 * Puts a title strip above the content when two container values call for it. WindowFrame binds to
 * the version and mobile-view providers; a change in either goes through apply, which creates the
 * header on first need, shows or hides it and lays the children out again. WindowHeader paints the
 * band and turns mouse presses into window manager calls.
 */
#include "shell/window_frame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include "core/config_enums.h"
#include "platform/window_manager.h"
#include "shell/window_service.h"
#include "storage/color_scheme.h"
#include "storage/navigation_state.h"
#include "storage/state_notifiers.h"

namespace corvanta::shell {

namespace {
// Out of 255, so the band is about 15 percent opaque.
constexpr int stripAlpha = 38;
WindowHeader::ColorSource colorSource;

QColor secondaryFor(const QWidget* widget)
{
    if (colorSource)
        return colorSource(widget);
    // Static, so the scheme is generated once on first use and not again at each paint.
    static const QColor fallback =
        storage::generateColorScheme(0xFF1976D2, core::Brightness::light, core::DynamicSchemeVariant::tonalSpot).secondary;
    return fallback;
}
}  // namespace

void WindowHeader::setSecondaryColorSource(ColorSource source)
{
    // Shared by all headers. Setting it requests no repaint, so the new colour appears with the
    // next one.
    colorSource = std::move(source);
}

WindowHeader::WindowHeader(platform::WindowManager& manager, QWidget* parent)
    : QWidget(parent), manager_(manager)
{
    setObjectName(QStringLiteral("windowHeader"));
    maximized_ = manager_.isMaximized();
    alwaysOnTop_ = manager_.isAlwaysOnTop();
    setFixedHeight(titleStripHeight);
}

QSize WindowHeader::sizeHint() const
{
    return {400, titleStripHeight};
}

void WindowHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor band = secondaryFor(this);
    band.setAlpha(stripAlpha);
    painter.fillRect(rect(), band);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Corvanta"));
}

void WindowHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        manager_.startDragging();
    QWidget::mousePressEvent(event);
}

void WindowHeader::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Asks the manager instead of maximized_, because the window can be maximised or restored by
    // other means than this strip.
    if (manager_.isMaximized())
        manager_.unmaximize();
    else
        manager_.maximize();
    // Read back rather than assumed, so the flag holds what the manager reports after the request.
    maximized_ = manager_.isMaximized();
}

WindowFrame::WindowFrame(base::rx::Container& container, platform::WindowManager& manager, QWidget* content,
                         QWidget* parent)
    : QWidget(parent), manager_(manager), content_(content)
{
    setObjectName(QStringLiteral("windowFrame"));
    // Makes the frame the Qt parent, so the content is placed in frame coordinates and deleted
    // with the frame. content must not be null.
    content_->setParent(this);
    // Ignores the value passed in and reads both providers, so either change yields the full
    // condition: version 11 in mobile view shows the strip, version 10 does not. The container is
    // captured by reference and must outlive the bindings.
    const auto update = [this, &container](const auto&) {
        apply(container.read(storage::versionProvider) > 10 && container.read(storage::isMobileViewProvider));
    };
    container.bind(this, storage::versionProvider, update);
    container.bind(this, storage::isMobileViewProvider, update);
}

void WindowFrame::apply(bool withStrip)
{
    withStrip_ = withStrip;
    // Made once and kept; later changes just hide or show it.
    if (withStrip && !header_)
        header_ = new WindowHeader(manager_, this);
    if (header_)
        header_->setVisible(withStrip);
    // Switching the strip leaves the frame's size as it is, so Qt sends no resize event and the
    // layout is run by hand. Null is fine because the handler does not use its event.
    resizeEvent(nullptr);
}

// The band under the strip keeps the content clear of it; the strip lies on top.
void WindowFrame::resizeEvent(QResizeEvent*)
{
    const int top = withStrip_ ? titleStripHeight : 0;
    // With a 28-pixel strip, a frame 600 high gives the content 572 pixels starting at y = 28.
    content_->setGeometry(0, top, width(), height() - top);
    if (header_ && withStrip_) {
        header_->setGeometry(0, 0, width(), titleStripHeight);
        header_->raise();
    }
}

}  // namespace corvanta::shell
