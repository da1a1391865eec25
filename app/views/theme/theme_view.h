#pragma once
// The appearance page: theme mode, theme colours (with a delete mode), pure
// black and text scaling, each written to themeSettingProvider at once.
//
//   auto* page = new ThemeView(container);   // opened by openThemeView

#include <optional>
#include <vector>

#include <QWidget>

#include "base/rx.h"
#include "core/config.h"
#include "core/widget_factory.h"
#include "l10n/text.h"
#include "views/theme/theme_state.h"

namespace corvanta::widgets {
class AppCard;
class AppCardHeader;
class Button;
class ColorSchemeBox;
class DisabledBox;
class GreyscaleBox;
class IconButton;
class SettingTile;
class TextLabel;
}  // namespace corvanta::widgets

namespace corvanta::views {

// A section of the page: a header (icon, title, actions at its end) above
// the content, 16 apart.
class ThemeSection : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeSection)

public:
    ThemeSection(core::IconCode icon, const l10n::Text& title, QWidget* content, QWidget* parent = nullptr);
    // Takes actions over, in place of the earlier ones.
    void setActions(QWidget* actions);
    widgets::AppCardHeader* header() const { return header_; }

private:
    widgets::AppCardHeader* header_;
};

struct ThemeModeItem {
    core::ThemeMode themeMode;
    core::IconCode icon;
    l10n::Text label;
};
std::vector<ThemeModeItem> themeModeItems();

class ThemeModeSection : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeModeSection)

public:
    explicit ThemeModeSection(rx::Container& container, QWidget* parent = nullptr);
    const std::vector<widgets::AppCard*>& cards() const { return cards_; }

private:
    std::vector<widgets::AppCard*> cards_;
};

// The tiles of the colour grid, laid out for the width given.
class ColorGrid : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorGrid)

public:
    explicit ColorGrid(QWidget* parent = nullptr);
    // Takes the tiles over (the earlier ones are deleted).
    void setTiles(std::vector<QWidget*> tiles);
    const std::vector<QWidget*>& tiles() const { return tiles_; }
    int columns() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    std::vector<QWidget*> tiles_;
};

class ThemeColorSection : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeColorSection)

public:
    ThemeColorSection(rx::Container& container, std::optional<ThemeAsks> asks = std::nullopt,
                      QWidget* parent = nullptr);

    ThemeColorState& state() const { return *state_; }
    ColorGrid* grid() const { return grid_; }
    // The tile of a value (none: the system tile), null when absent.
    widgets::ColorSchemeBox* tileOf(SeedColor value) const;
    // The header's buttons as they are now (null when not shown).
    widgets::Button* schemeButton() const { return schemeButton_; }
    widgets::Button* cancelButton() const { return cancelButton_; }
    widgets::IconButton* resetButton() const { return resetButton_; }
    widgets::IconButton* addButton() const { return addButton_; }
    widgets::IconButton* deleteButton() const { return deleteButton_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();
    QWidget* buildTile(SeedColor value, const ThemeColorView& view, core::Brightness brightness, int side);

    rx::Container& container_;
    ThemeColorState* state_;
    ThemeSection* section_;
    ColorGrid* grid_;
    std::vector<std::pair<SeedColor, widgets::ColorSchemeBox*>> boxes_;
    widgets::Button* schemeButton_ = nullptr;
    widgets::Button* cancelButton_ = nullptr;
    widgets::IconButton* resetButton_ = nullptr;
    widgets::IconButton* addButton_ = nullptr;
    widgets::IconButton* deleteButton_ = nullptr;
    bool followsScope_ = false;
    bool rebuildPending_ = false;
};

class PureBlackTile : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PureBlackTile)

public:
    explicit PureBlackTile(rx::Container& container, QWidget* parent = nullptr);
    widgets::SettingTile* tile() const { return tile_; }

private:
    widgets::SettingTile* tile_;
};

// A continuous slider between two bounds.
class ScaleSlider : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScaleSlider)

public:
    ScaleSlider(double minimum, double maximum, QWidget* parent = nullptr);
    double value() const { return value_; }
    // Sets the value without telling anybody.
    void setValue(double value);
    QSize sizeHint() const override { return {200, 44}; }
    QSize minimumSizeHint() const override { return {64, 44}; }

signals:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void pickAt(double x);
    double minimum_, maximum_, value_;
};

class TextScaleSection : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextScaleSection)

public:
    explicit TextScaleSection(rx::Container& container, QWidget* parent = nullptr);
    widgets::SettingTile* tile() const { return tile_; }
    ScaleSlider* slider() const { return slider_; }
    widgets::TextLabel* percent() const { return percent_; }
    widgets::DisabledBox* disabledBox() const { return disabled_; }
    widgets::GreyscaleBox* greyscaleBox() const { return grey_; }

private:
    widgets::SettingTile* tile_;
    ScaleSlider* slider_;
    widgets::TextLabel* percent_;
    widgets::DisabledBox* disabled_;
    widgets::GreyscaleBox* grey_;
};

class ThemeView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeView)

public:
    explicit ThemeView(rx::Container& container, QWidget* parent = nullptr);
    ThemeColorSection* colorSection() const { return colorSection_; }

private:
    ThemeColorSection* colorSection_;
};

// Opens the appearance page from context: a page in the mobile view, a side
// sheet of at most 350 otherwise.
QCoro::Task<> openThemeView(QWidget* context, rx::Container& container);

}  // namespace corvanta::views
