#pragma once
// A TextLabel kept to one line: a text wider than the label ends in "…"
// instead of wrapping, so rows and cards keep their height.

#include <QPainter>

#include "widgets/one_line.h"
#include "widgets/text_label.h"

namespace corvanta::editors {

class OneLineText : public widgets::TextLabel {
public:
    OneLineText(const QString& text, StyleRole style, ColorRole color, QWidget* parent = nullptr)
        : widgets::TextLabel(text, style, color, parent)
    {
        setWordWrap(false);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        sync();
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(widgets::oneLine(text()), Qt::ElideRight, width()));
    }
};

}  // namespace corvanta::editors
