#pragma once
// The empty-list view: an SVG illustration above a message text, centred.
// An illustration that cannot be read falls back to the kit's own, drawn in
// the theme's colours. A catalogue text is shown again in each new language.
//
//   new EmptyStateView(QStringLiteral("assets/images/empty/log.svg"), tr("No logs"), this);

#include <QWidget>

#include "l10n/text.h"

class QSvgRenderer;

namespace corvanta::widgets {

struct EmptyStateStyle {
    int illustrationSize = 160;
    int gap = 16;
    int maxTextWidth = 320;
};

class EmptyStateView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmptyStateView)

public:
    EmptyStateView(const QString& illustrationPath, const l10n::Text& text, QWidget* parent = nullptr,
                   EmptyStateStyle style = {});

    void setText(const l10n::Text& text);
    QString text() const { return text_; }
    // Whether the given illustration file was read (else the kit's own shows).
    bool hasOwnIllustration() const { return own_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showText(const QString& text);

    QSvgRenderer* renderer_;
    QSvgRenderer* fallback_ = nullptr;
    QRgb fallbackKey_ = 0;
    l10n::Text text_;
    bool own_ = false;
    EmptyStateStyle style_;
};

}  // namespace corvanta::widgets
