#pragma once
// A sheet whose height is a fraction of the space its navigator gives it:
// dragged up and down by its non-scrolling parts, snapping on release to
// the nearest of its snap sizes, closing its route when let go below the
// minimum. Put inside a scroll-controlled bottom sheet.
//
//   auto* sheet = new DraggableSheet([](DraggableSheet* s) { return new Body(s); },
//                                    {.initial = 0.85, .min = 0.5, .max = 0.95, .snapSizes = {0.5, 0.85, 0.95}});

#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

namespace corvanta::widgets {

struct DraggableSheetOptions {
    double initial = 0.5;
    double min = 0.25;
    double max = 1.0;
    // Fill the given height (not the content's).
    bool expand = true;
    std::vector<double> snapSizes;
};

class DraggableSheet : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DraggableSheet)

public:
    using Builder = std::function<QWidget*(DraggableSheet* sheet)>;
    DraggableSheet(Builder builder, DraggableSheetOptions options, QWidget* parent = nullptr);

    double size() const { return size_; }
    const DraggableSheetOptions& options() const { return options_; }
    QWidget* content() const { return content_; }
    // The height the sheet may take at size 1.
    int availableHeight() const;

    // Moves by dy pixels (down shrinks); endDrag snaps or closes.
    void dragBy(double dy);
    void endDrag();
    // Nearest snap size to size (size itself without snap sizes).
    static double snapped(double size, const std::vector<double>& snapSizes);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setSize(double size);

    DraggableSheetOptions options_;
    double size_;
    QWidget* content_ = nullptr;
    std::optional<double> pressY_;
};

}  // namespace corvanta::widgets
