#pragma once
// The layout wrapper under the message host: it applies the text-scale
// setting, makes the views' measurers anew for each rebuild and reports the
// size the content may take to the state, one frame after each layout.
//
//   auto* wrapper = new TextScaleWrapper(container, rest);

#include <memory>

#include <QSizeF>
#include <QWidget>

#include "base/rx.h"
#include "core/config.h"

namespace corvanta::widgets {
class TextMeasurer;
class ViewMeasure;
}  // namespace corvanta::widgets

namespace corvanta::window {

inline constexpr double minTextScale = 0.8, maxTextScale = 1.4;

// The stored scale when enabled, else the platform's factor; then held
// between 0.8 and 1.4.
double effectiveTextScale(const core::TextScale& setting, double platformFactor);

// The platform's text-scale factor: the primary screen's logical DPI over
// 96, read at the first call and kept for the life of the process.
double systemTextScaleFactor();

// A top inset of more than 0.3 times the window height becomes 20.
double adjustedTopInset(double topInset, double windowHeight);

// The measurers of the last rebuild (none before the first).
std::shared_ptr<widgets::TextMeasurer> currentTextMeasurer();
std::shared_ptr<widgets::ViewMeasure> currentViewMeasure();

class TextScaleWrapper : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextScaleWrapper)

public:
    TextScaleWrapper(base::rx::Container& container, QWidget* child, QWidget* parent = nullptr);

    double textScale() const { return scale_; }
    // The content's top inset for a window of this height (this platform
    // reports none).
    double topInset() const;
    int rebuildCount() const { return rebuilds_; }
    // New measurers for the surrounding theme and the current scale (the
    // root calls it when its theme changes).
    void rebuild();

signals:
    void textScaleChanged(double scale);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    base::rx::Container& container_;
    double scale_ = 1.0;
    int rebuilds_ = 0;
};

}  // namespace corvanta::window
