#pragma once
// What every kit button shares: hover repaints, and the busy form, in which
// a small spinner replaces the content and presses, releases and the
// activation keys do nothing.

#include <QAbstractButton>

namespace corvanta::widgets {

class CircularProgress;

class BusyButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusyButton)

public:
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

protected:
    explicit BusyButton(QWidget* parent);

    CircularProgress* spinner() const { return spinner_; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool busy_ = false;
    CircularProgress* spinner_;
};

}  // namespace corvanta::widgets
