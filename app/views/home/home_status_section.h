#pragma once
// The connection control of the home page: the quick-connect power button
// with the run time and speed under it while started ("Quick connect"
// otherwise), and the outbound-mode selector. The started state is the
// presence of the run time, never stored here.
//
//   auto* section = new HomeStatusSection(state);   // empty until initialised with a profile
//   section->setWide(true);

#include <cstdint>
#include <optional>

#include <QWidget>

#include "core/enums.h"
#include "l10n/text.h"

class QLabel;
class QVBoxLayout;

#include "widgets/theme.h"
#include "widgets/underlay.h"

namespace corvanta::views {

// One line of text in a style of the type scale with its own weight and
// letter spacing, in a colour role of the current theme; a catalogue text
// again in each new language.
class HomeText : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeText)

public:
    using StyleRole = widgets::TextStyle widgets::TextTheme::*;
    using ColorRole = QColor widgets::ColorScheme::*;
    HomeText(const l10n::Text& text, StyleRole style, QFont::Weight weight, ColorRole color, double letterSpacing = 0,
             QWidget* parent = nullptr);
    void setText(const l10n::Text& text);
    QString text() const { return text_; }
    // A counter: sized as if every digit were the widest one, so it keeps
    // its size and place while it counts, and painted opaque over an
    // underlay, so a new count repaints its own rectangle only.
    void setSteadyDigits(bool on);
    QFont font() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showText(const QString& text);

    QString text_;
    StyleRole style_;
    QFont::Weight weight_;
    ColorRole color_;
    double letterSpacing_;
    bool steadyDigits_ = false;
    widgets::Underlay underlay_{this};
};

class ConnectPowerButton;
class DashboardPageState;

// The latest traffic sample: download, then upload, each an icon and its
// byte count ("1.5MB"), the row centred and as small as its content. One
// painted widget as wide as the widest figures, opaque over an underlay: a
// new sample repaints the figures that changed, and nothing around moves.
class NetworkSpeedCard : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkSpeedCard)

public:
    static constexpr int iconSize = 18;
    static constexpr int iconGap = 6;

    explicit NetworkSpeedCard(DashboardPageState& state, QWidget* parent = nullptr);
    void setWide(bool wide);
    QString downText() const { return down_; }
    QString upText() const { return up_; }
    // Where a part's figure lies, in the card (0 download, 1 upload).
    QRect figureRect(int part) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Row {
        int figure[2];  // the figures' widths
        int left;       // where the download icon starts
    };
    void showSample(const QString& down, const QString& up);
    QFont figureFont() const;
    Row row(const QString& down, const QString& up) const;
    int partsGap() const { return wide_ ? 20 : 16; }

    QString down_;
    QString up_;
    bool wide_ = false;
    widgets::Underlay underlay_{this};
};

// Smart (rule) and Global: one always selected, the selection marked.
class OutboundModeSelector : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OutboundModeSelector)

public:
    static constexpr core::Mode modes[] = {core::Mode::rule, core::Mode::global};

    OutboundModeSelector(DashboardPageState& state, QWidget* parent = nullptr);
    void setWide(bool wide);
    void setMode(core::Mode mode);
    core::Mode mode() const { return mode_; }
    bool isWide() const { return wide_; }
    QSize segmentPadding() const;
    QRect segmentRect(int i) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString label(int i) const;
    double segmentWidth() const;

    DashboardPageState& state_;
    core::Mode mode_ = core::Mode::rule;
    bool wide_ = false;
    int hovered_ = -1;
};

// The power button (180/72 wide, 160/64 narrow) and what is under it.
class QuickConnectButton : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuickConnectButton)

public:
    explicit QuickConnectButton(DashboardPageState& state, QWidget* parent = nullptr);
    void setWide(bool wide);
    // None: stopped.
    void setRunTime(std::optional<std::int64_t> ms);

    ConnectPowerButton* power() const { return power_; }
    HomeText* runTimeLabel() const { return runTime_; }
    HomeText* hint() const { return hint_; }
    NetworkSpeedCard* speed() const { return speed_; }

private:
    DashboardPageState& state_;
    ConnectPowerButton* power_;
    HomeText* runTime_;
    HomeText* hint_;
    NetworkSpeedCard* speed_;
    QWidget* startedGap_;
    QWidget* speedGap_;
    QWidget* stoppedGap_;
};

// buildHomeStatusSection: nothing (no size) until the controller finished
// initialising and a profile exists; then the button and the selector,
// 2 x spacing apart.
class HomeStatusSection : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeStatusSection)

public:
    explicit HomeStatusSection(DashboardPageState& state, QWidget* parent = nullptr);
    void setWide(bool wide);
    void setSpacing(double spacing);
    bool isShown() const;

    QuickConnectButton* quickConnect() const { return quick_; }
    OutboundModeSelector* modeSelector() const { return selector_; }

private:
    void refresh();

    DashboardPageState& state_;
    QWidget* content_;
    QuickConnectButton* quick_;
    OutboundModeSelector* selector_;
    QWidget* gap_;
    bool initialised_ = false;
    bool hasProfiles_ = false;
};

}  // namespace corvanta::views
