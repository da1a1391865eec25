#pragma once
// The card container: plain (raised on a soft shadow) or filled, optionally
// marked selected, with a tap and a corner radius. With the entrance flag the
// card's surface plays FadeScaleIn once. The shadow comes from a cached
// pixmap.
//
//   auto* card = new AppCard(CommonCardType::plain, this);
//   card->contentLayout()->addWidget(new AppCardHeader(0xE1B5, tr("Traffic")));
//   connect(card, &AppCard::tapped, this, [] { ... });

#include <optional>

#include <QWidget>

#include "core/widget_factory.h"
#include "l10n/text.h"

class QBoxLayout;
class QLabel;

namespace corvanta::widgets {

class FadeScaleIn;

enum class CommonCardType { plain, filled };

struct AppCardStyle {
    double radius = 12;
    int padding = 16;
    int depth = 2;  // the plain card's shadow
    double selectedBorder = 2;

    static AppCardStyle standard() { return {}; }
    // The small cards of the dashboard's Feature sheet, whichever layer
    // builds them: a header row and one 24-high line.
    static AppCardStyle feature()
    {
        AppCardStyle s;
        s.padding = 10;
        return s;
    }
};

class AppCard : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppCard)

public:
    explicit AppCard(CommonCardType type = CommonCardType::plain, QWidget* parent = nullptr, bool entrance = false,
                     AppCardStyle style = AppCardStyle::standard());

    // The layout of the card's content (vertical, inside the padding).
    QBoxLayout* contentLayout() const;
    QWidget* surface() const { return surface_; }
    // The entrance wrapper, when the card was made with the entrance flag.
    FadeScaleIn* entrance() const { return entrance_; }

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setRadius(double radius);
    // With a tap, the card shows hover and press and emits tapped.
    void setTappable(bool tappable);
    CommonCardType type() const { return type_; }
    const AppCardStyle& cardStyle() const { return style_; }

    // The shadow's margin around the surface.
    static int shadowMargin(const AppCardStyle& style);

signals:
    void tapped();

private:
    friend class AppCardSurface;

    CommonCardType type_;
    AppCardStyle style_;
    bool selected_ = false;
    bool tappable_ = false;
    QWidget* surface_;
    FadeScaleIn* entrance_ = nullptr;
};

// The icon and title line of a card or section, with optional trailing
// actions.
class AppCardHeader : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppCardHeader)

public:
    // A catalogue title is shown again in each new language.
    AppCardHeader(std::optional<core::IconCode> icon, const l10n::Text& title, QWidget* parent = nullptr);

    // Takes actions over; they stand at the end of the line.
    void setActions(QWidget* actions);
    void setTitle(const l10n::Text& title);
    QString title() const { return title_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTitle(const QString& title);

    std::optional<core::IconCode> icon_;
    l10n::Text title_;
    QWidget* actions_ = nullptr;
};

}  // namespace corvanta::widgets
