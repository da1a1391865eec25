#pragma once
// A plain-text editor for code: monospace, no wrapping, tab stops of two
// characters, in the theme's colours (taken again at every paint, so a theme
// switch reaches it). No highlighting.
//
//   auto* editor = new CodeEditor(this);
//   editor->setPlainText(text);

#include <QPlainTextEdit>

namespace corvanta::widgets {

class CodeEditor : public QPlainTextEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CodeEditor)

public:
    explicit CodeEditor(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void syncLook();
};

}  // namespace corvanta::widgets
