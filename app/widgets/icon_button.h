#pragma once
// An icon button: standard (no container), filled, tonal or outlined, with a
// tool tip and the busy form of the buttons.
//
//   auto* refresh = new IconButton(0xE514, IconButtonStyle::standard(), this);
//   refresh->setToolTip(...);

#include <optional>

#include <QColor>

#include "core/widget_factory.h"
#include "widgets/busy_button.h"

namespace corvanta::widgets {

enum class IconButtonKind { standard, filled, tonal, outlined };

struct IconButtonStyle {
    IconButtonKind kind = IconButtonKind::standard;
    int size = 40;
    int iconSize = 24;
    QColor foreground;  // the kind's theme role when not set

    static IconButtonStyle standard() { return {}; }
    static IconButtonStyle filled() { return standard().withKind(IconButtonKind::filled); }
    static IconButtonStyle tonal() { return standard().withKind(IconButtonKind::tonal); }
    static IconButtonStyle outlined() { return standard().withKind(IconButtonKind::outlined); }
    IconButtonStyle withKind(IconButtonKind k) const
    {
        IconButtonStyle s = *this;
        s.kind = k;
        return s;
    }
    IconButtonStyle withIconSize(int px) const
    {
        IconButtonStyle s = *this;
        s.iconSize = px;
        s.size = std::max(size, px + 16);
        return s;
    }
    IconButtonStyle compact() const
    {
        IconButtonStyle s = *this;
        s.size -= 8;
        return s;
    }
};

class IconButton : public BusyButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconButton)

public:
    explicit IconButton(core::IconCode icon, IconButtonStyle style = IconButtonStyle::standard(),
                        QWidget* parent = nullptr);

    void setIconCode(core::IconCode icon);
    core::IconCode iconCode() const { return icon_; }
    void setIconButtonStyle(const IconButtonStyle& style);
    QSize sizeHint() const override { return {style_.size, style_.size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    core::IconCode icon_;
    IconButtonStyle style_;
};

}  // namespace corvanta::widgets
