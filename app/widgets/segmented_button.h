#pragma once
// A row of segments of which one is selected; the selected one is filled in
// the secondary container colour and marked with a check.
//
//   auto* mode = new SegmentedButton({"Rule", "Global", "Direct"}, 0, this);
//   connect(mode, &SegmentedButton::selectedChanged, this, [](int i) { ... });

#include <optional>
#include <vector>

#include <QWidget>

#include "core/widget_factory.h"

namespace corvanta::widgets {

struct Segment {
    Segment(QString text, std::optional<core::IconCode> code = std::nullopt) : label(std::move(text)), icon(code) {}
    QString label;
    std::optional<core::IconCode> icon;
};

struct SegmentedButtonStyle {
    int height = 40;
    int padding = 12;
    int iconSize = 18;
};

class SegmentedButton : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SegmentedButton)

public:
    SegmentedButton(std::vector<Segment> segments, int selected, QWidget* parent = nullptr,
                    SegmentedButtonStyle style = {});

    void setSelected(int index);
    int selected() const { return selected_; }
    QSize sizeHint() const override;
    // The segment at pos, or -1.
    int segmentAt(QPoint pos) const;

signals:
    void selectedChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double segmentWidth() const;

    std::vector<Segment> segments_;
    int selected_;
    int hovered_ = -1;
    SegmentedButtonStyle style_;
};

}  // namespace corvanta::widgets
