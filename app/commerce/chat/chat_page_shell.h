#pragma once
// The frame of every chat page: inside a page scaffold (both openers put the
// page there) only the body, the scaffold giving the title; anywhere else
// the body under an app bar of its own titled "Online customer service".
// Decided again whenever the shell moves to another parent.
//
//   auto* shell = new ChatPageShell(layers);

#include <QWidget>

class QVBoxLayout;

namespace corvanta::widgets {
class AppBar;
}

namespace corvanta::commerce {

class ChatPageShell : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatPageShell)

public:
    // body: taken over.
    explicit ChatPageShell(QWidget* body, QWidget* parent = nullptr);

    QWidget* body() const { return body_; }
    // Null inside a page scaffold.
    widgets::AppBar* ownAppBar() const { return appBar_; }

protected:
    bool event(QEvent* event) override;

private:
    void rebuild();

    QVBoxLayout* column_;
    QWidget* body_;
    widgets::AppBar* appBar_ = nullptr;
};

}  // namespace corvanta::commerce
