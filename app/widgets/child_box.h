#pragma once
// A widget around one child that fills it and lends it its size: the frame of
// the single-child wrappers (transitions, boxes).

#include <QPointer>
#include <QWidget>

namespace corvanta::widgets {

class ChildBox : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChildBox)

public:
    explicit ChildBox(QWidget* child = nullptr, QWidget* parent = nullptr);

    // Takes child over (the previous child stays alive, reparented to none,
    // and is the caller's to delete).
    QWidget* setChild(QWidget* child);
    QWidget* child() const { return child_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    virtual void placeChild();

private:
    QPointer<QWidget> child_;
};

}  // namespace corvanta::widgets
