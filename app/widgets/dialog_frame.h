#pragma once
// The common dialog layout: a title, the content and a row of actions at the
// end, on the dialog surface with its large corners.
//
//   auto* frame = new DialogFrame(title, content, {cancel, confirm});

#include <vector>

#include <QWidget>

#include "l10n/text.h"

namespace corvanta::widgets {

class TextLabel;

struct DialogFrameStyle {
    int padding = 24;
    int titleGap = 16;
    int actionsGap = 24;
    int actionSpacing = 8;
    double radius = 28;
};

class DialogFrame : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogFrame)

public:
    DialogFrame(const l10n::Text& title, QWidget* content, const std::vector<QWidget*>& actions,
                QWidget* parent = nullptr, DialogFrameStyle style = {});

    QWidget* content() const { return content_; }
    TextLabel* titleLabel() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DialogFrameStyle style_;
    TextLabel* title_ = nullptr;
    QWidget* content_;
};

}  // namespace corvanta::widgets
