#pragma once
// A label of the content pages: a style of the type scale at a weight, a
// colour role at an opacity, following the theme of its window, and the
// language for a catalogue text.
//
//   auto* title = new ContentLabel(text, &TextTheme::headlineSmall, QFont::Bold, &ColorScheme::onSurface);

#include <functional>

#include <QAbstractScrollArea>
#include <QLabel>

#include "l10n/text.h"
#include "widgets/theme.h"

namespace corvanta::commerce {

class ContentLabel : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContentLabel)

public:
    using StyleRole = widgets::TextStyle widgets::TextTheme::*;
    using ColorRole = QColor widgets::ColorScheme::*;
    ContentLabel(const l10n::Text& text, StyleRole style, QFont::Weight weight, ColorRole color, double opacity = 1.0,
                 QWidget* parent = nullptr);
    // Shows text; a catalogue text again in each new language.
    void setText(const l10n::Text& text);
    // Overrides the style's pixel size.
    void setPixelSize(double px);
    // One line, cut with an ellipsis at the width it is given.
    void setElided(bool elided);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    StyleRole style_;
    QFont::Weight weight_;
    ColorRole color_;
    double opacity_;
    double pixelSize_ = 0;
    bool elided_ = false;
};

// An icon in a colour role at an opacity, following the theme.
class ContentIcon : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContentIcon)

public:
    using ColorRole = QColor widgets::ColorScheme::*;
    ContentIcon(char32_t code, int size, ColorRole color, double opacity = 1.0, QWidget* parent = nullptr);
    void setCode(char32_t code);
    char32_t code() const { return code_; }
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char32_t code_;
    int size_;
    ColorRole color_;
    double opacity_;
};

// A scroll area drawing nothing of its own: the page's surface shows through.
void makeScrollAreaTransparent(QAbstractScrollArea* area);

// The knowledge pages' failure view: icon, the text in the error colour and
// a Retry button running retry.
QWidget* newKnowledgeErrorView(const QString& text, std::function<void()> retry);

}  // namespace corvanta::commerce
