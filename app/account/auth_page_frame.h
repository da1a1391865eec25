#pragma once
// The frame the sign-in, registration and reset pages share: the background
// (the picture scaled to cover, once per window size; a gradient or the
// surface in the narrow layout), the narrow layout (brand name, a card with
// the page's column, the footer) and the wide one (two fifths picture with
// the brand circle and the footer, three fifths a solid panel with the
// column), plus the error box, the field style and the main button.
//
//   auto* frame = new AuthPageFrame(this);
//   frame->setContent(column);            // title, subtitle, error box, form
//   connect(frame, &AuthPageFrame::layoutChanged, this, [](bool wide) { ... });

#include <optional>

#include <QAbstractButton>
#include <QPixmap>
#include <QWidget>

#include "core/widget_factory.h"
#include "l10n/text.h"
#include "widgets/text_field.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace corvanta::widgets {
class Button;
class CircularProgress;
}  // namespace corvanta::widgets

namespace corvanta::account {

// Wider than 600 is wide; exactly 600 is narrow.
inline constexpr int authWideBreakpoint = 600;
inline bool isWideAuthLayout(int width)
{
    return width > authWideBreakpoint;
}

// The picture under the page, as its window size asks for it.
class CoverPicture {
public:
    // The picture scaled to cover size (centred, cropped), computed once per size.
    const QPixmap& coverFor(QSize size, double dpr);
    int scalings() const { return scalings_; }

private:
    QPixmap source_;
    QPixmap cover_;
    QSize size_;
    double dpr_ = 0;
    int scalings_ = 0;
};

// A label of the sign-in pages: plain text, never markup, wrapped.
QLabel* authTextLabel(QWidget* parent);

// The fields of the sign-in pages: filled grey at 5 %, corner radius 12.
widgets::TextFieldStyle authFieldStyle();

// The red box above the form: icon, the text (plain text, never markup),
// and the offline button under it when offered.
class AuthErrorBox : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthErrorBox)

public:
    explicit AuthErrorBox(QWidget* parent = nullptr);
    // A catalogue text follows the language.
    void setError(const l10n::Text& text, core::IconCode icon);
    QString text() const;
    QLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_;
    core::IconCode icon_ = 0xE238;  // error_outline, until an error is set
};

// The full-width main button: its label and icon, a large spinner while
// busy, or a small spinner and a text while it waits for something.
class AuthMainButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthMainButton)

public:
    enum class Mode { normal, busy, waiting };
    // A catalogue text follows the language.
    AuthMainButton(const l10n::Text& text, std::optional<core::IconCode> icon, QWidget* parent = nullptr);
    void setMode(Mode mode, const QString& waitingText = {});
    Mode mode() const { return mode_; }
    QString waitingText() const { return waitingText_; }
    // The text, icon and spinner colour over the primary fill, for the theme shown.
    QColor contentColor() const;
    QSize sizeHint() const override { return {240, 56}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void placeSpinners();

    std::optional<core::IconCode> icon_;
    Mode mode_ = Mode::normal;
    QString waitingText_;
    widgets::CircularProgress* bigSpinner_;
    widgets::CircularProgress* smallSpinner_;
    QColor spinnerColor_ = Qt::white;
    bool hover_ = false;
};

class AuthPageFrame : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthPageFrame)

public:
    explicit AuthPageFrame(QWidget* parent = nullptr);

    // The page's column; taken over, moved between the card and the panel.
    void setContent(QWidget* content);
    // The wide layout's circle icon and the text under it (the brand by
    // default); a catalogue text follows the language.
    void setBrand(core::IconCode icon, const l10n::Text& text);
    // Shown above the card in the narrow layout in place of the brand name; taken over.
    void setNarrowHeader(QWidget* header);
    // The footer row (under the card, or at the bottom of the picture); taken over.
    void setFooter(QWidget* footer);
    // Room kept clear above and below the narrow column for the controls the
    // page lays over the frame (its corner buttons, its status area); the
    // column scrolls between them instead of running under them.
    void setNarrowClearance(int top, int bottom);
    // Room kept clear at the top and the bottom of the wide panel, the same way.
    void setWideClearance(int top, int bottom);
    bool isWide() const { return wide_; }
    CoverPicture& picture() { return picture_; }

signals:
    void layoutChanged(bool wide);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLayout(bool force);
    void placeWide();

    bool wide_ = false;
    bool laidOut_ = false;
    int narrowTop_ = 0;
    int narrowBottom_ = 0;
    int wideTop_ = 0;
    int wideBottom_ = 0;
    CoverPicture picture_;
    QWidget* content_ = nullptr;
    QWidget* footer_ = nullptr;
    // Narrow: the scrolled column with the brand name, the card and the footer.
    QScrollArea* narrowScroll_;
    QWidget* narrowColumn_;
    QLabel* narrowBrand_;
    QWidget* card_;
    QVBoxLayout* cardLayout_;
    QWidget* narrowFooterSlot_;
    // Wide: the brand block on the picture, the panel with the column.
    QWidget* brandBlock_;
    QWidget* brandCircle_ = nullptr;
    QLabel* wideBrand_ = nullptr;
    QWidget* narrowHeader_ = nullptr;
    QWidget* wideFooterSlot_;
    QScrollArea* wideScroll_;
    QWidget* wideColumn_;
};

}  // namespace corvanta::account
