#pragma once
// A transparent widget that eats the pointer input meant for whatever lies
// below it, so a live child can be seen but not touched.

#include <QWidget>

namespace corvanta::widgets {

class InputBlocker : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputBlocker)

public:
    explicit InputBlocker(QWidget* parent);

protected:
    bool event(QEvent* event) override;
};

}  // namespace corvanta::widgets
