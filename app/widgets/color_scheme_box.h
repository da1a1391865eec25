#pragma once
// A square tile previewing a colour scheme: its primary, secondary and
// tertiary colours in a disc on the scheme's surface, a check when selected,
// and a tap.
//
//   auto* tile = new ColorSchemeBox(ColorSchemeBox::schemeFor(0xFF1976D2, brightness, variant), true, this);

#include <cstdint>
#include <optional>

#include <QAbstractButton>

#include "storage/color_scheme.h"

namespace corvanta::widgets {

class ColorSchemeBox : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorSchemeBox)

public:
    ColorSchemeBox(const storage::ColorScheme& preview, bool selected, QWidget* parent = nullptr, int side = 72);

    // The scheme a tile of seed previews.
    static storage::ColorScheme schemeFor(std::uint32_t seed, core::Brightness brightness,
                                          core::DynamicSchemeVariant variant);

    void setPreview(const storage::ColorScheme& preview);
    const storage::ColorScheme& preview() const { return preview_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setSide(int side);
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    storage::ColorScheme preview_;
    bool selected_;
    int side_;
};

}  // namespace corvanta::widgets
