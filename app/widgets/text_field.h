#pragma once
// The outlined text field: a floating label, a hint while empty, an error
// text below the outline (which turns to the error colour), a suffix text and
// a numeric form that takes digits only. A plain line edit does the editing;
// the multi-line form (setMaxLines) a plain text edit that grows with its
// lines up to the maximum, then scrolls. Catalogue texts among the label,
// hint, error, suffix and prefix show in the current language (one a state
// kept since before a change too) and follow it.
//
//   auto* port = new TextField(this);
//   port->setLabel(tr("Port"));  port->setNumeric(true);
//   port->setError(portTip);     // none clears it

#include <optional>

#include <QColor>
#include <QWidget>

#include "core/widget_factory.h"
#include "l10n/text.h"

class QLineEdit;
class QPlainTextEdit;

namespace corvanta::widgets {

struct TextFieldStyle {
    int fieldHeight = 56;
    int horizontalPadding = 16;
    double radius = 4;
    int supportingGap = 4;
    QColor fill;  // inside the outline; none when not set
    int iconSize = 24;
    bool outlined = true;  // false: no border drawn (the owner draws the box)
};

class TextField : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextField)

public:
    explicit TextField(QWidget* parent = nullptr, TextFieldStyle style = {});

    void setLabel(const l10n::Text& label);
    void setHint(const l10n::Text& hint);
    void setError(const std::optional<l10n::Text>& error);
    std::optional<QString> error() const { return error_ ? std::optional<QString>(*error_) : std::nullopt; }
    void setSuffix(const l10n::Text& suffix);
    // A fixed text before the input (a currency sign), shown while the label floats.
    void setPrefix(const l10n::Text& prefix);
    void setNumeric(bool numeric);
    // Up to lines lines shown, Enter breaking the line; 1 (the default) is
    // the single-line form. Set once, before the text.
    void setMaxLines(int lines);
    // The multi-line form's editor; none in the single-line form.
    QPlainTextEdit* textEdit() const { return multi_; }
    // An icon before the text.
    void setLeadingIcon(std::optional<core::IconCode> icon);
    // A widget (an eye button) at the end of the field; taken over.
    void setTrailingWidget(QWidget* widget);
    QWidget* trailingWidget() const { return trailing_; }
    // Lays the text out again after the trailing widget was shown, hidden or resized.
    void updateTrailing() { place(); }
    void setText(const QString& text);
    QString text() const;
    QLineEdit* lineEdit() const { return edit_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool floating() const;
    void place();
    int supportingHeight() const;
    // The outlined box's height: one line, or as many as the text takes.
    int fieldHeight() const;
    int shownLines() const;
    QWidget* editor() const;

    TextFieldStyle style_;
    QLineEdit* edit_;
    QPlainTextEdit* multi_ = nullptr;
    int maxLines_ = 1;
    int laidOutLines_ = 1;
    l10n::Text label_, hint_, suffix_, prefix_;
    std::optional<l10n::Text> error_;
    std::optional<core::IconCode> leading_;
    QWidget* trailing_ = nullptr;
};

}  // namespace corvanta::widgets
