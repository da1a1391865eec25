#pragma once
// The tools page: the "More" entries of the navigation, the settings pages
// with the language choice, and the developer and about pages. Rebuilt when
// the language or the developer switch changes, not on other settings.
//
//   auto* page = new ToolsView(container);

#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "base/rx.h"
#include "l10n/locale.h"

class QVBoxLayout;

namespace corvanta::widgets {
class SettingTile;
class PageScaffold;
}  // namespace corvanta::widgets

namespace corvanta::views {

namespace rx = base::rx;

// The language options: none (the system's), then the supported locales.
std::vector<std::optional<l10n::Locale>> languageOptions();
QString languageText(const std::optional<l10n::Locale>& option);
// The tile's subtitle for a stored locale text.
QString languageSubtitle(const std::optional<QString>& stored);
void chooseLanguage(rx::Container& c, const std::optional<l10n::Locale>& option);

class LanguageTile : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanguageTile)

public:
    explicit LanguageTile(rx::Container& c, QWidget* parent = nullptr);
    widgets::SettingTile* tile() const { return tile_; }

private:
    widgets::SettingTile* tile_ = nullptr;
};

// The navigation's "More" entries; empty without header when there are none.
class MoreToolsSection : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoreToolsSection)

public:
    explicit MoreToolsSection(rx::Container& c, QWidget* parent = nullptr);
    bool hasHeader() const { return hasHeader_; }
    int dividers() const { return dividers_; }
    const std::vector<widgets::SettingTile*>& tiles() const { return tiles_; }

private:
    QVBoxLayout* layout_;
    bool hasHeader_ = false;
    int dividers_ = 0;
    std::vector<widgets::SettingTile*> tiles_;
};

class ToolsView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolsView)

public:
    explicit ToolsView(rx::Container& c, QWidget* parent = nullptr);
    MoreToolsSection* moreSection() const { return more_; }
    // The titles of the settings and other entries as shown now.
    QStringList entryTitles() const;
    int builds() const { return builds_; }
    widgets::PageScaffold* scaffold() const { return scaffold_; }

private:
    void rebuild();

    rx::Container& c_;
    QWidget* body_;
    widgets::PageScaffold* scaffold_ = nullptr;
    QVBoxLayout* column_;
    MoreToolsSection* more_ = nullptr;
    std::vector<widgets::SettingTile*> entries_;
    int builds_ = 0;
};

}  // namespace corvanta::views
