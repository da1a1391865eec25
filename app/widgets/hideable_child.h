#pragma once
// Keeps a child's place while the child is shown elsewhere: with a
// placeholder size, an empty box of exactly that size stands in for it; while
// not visible, the child keeps its size, state and animations but is not
// painted and takes no input.

#include <optional>

#include "widgets/child_box.h"

namespace corvanta::widgets {

class TransitionEffect;

class HideableChild : public ChildBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HideableChild)

public:
    explicit HideableChild(QWidget* child = nullptr, QWidget* parent = nullptr);

    void setPlaceholderSize(std::optional<QSize> size);
    std::optional<QSize> placeholderSize() const { return placeholder_; }
    void setIsVisible(bool visible);
    bool isChildVisible() const { return visible_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private:
    void apply();

    TransitionEffect* effect_;
    std::optional<QSize> placeholder_;
    bool visible_ = true;
    bool childWasEnabled_ = true;
    bool childDisabledHere_ = false;
};

}  // namespace corvanta::widgets
