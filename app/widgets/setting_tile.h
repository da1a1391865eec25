#pragma once
// The settings framework: a tile row (title, subtitle, leading widget) whose
// action decides what a tap does and what stands at its end, the section
// header above a group of tiles, and a titled page for a group.
//
//   auto* tile = new SettingTile({.title = "Allow LAN",
//       .action = std::make_unique<SwitchTileAction>(allow, [](bool on) { save(on); })});

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QMargins>
#include <QWidget>

#include "core/widget_factory.h"
#include "l10n/text.h"
#include "widgets/dialogs.h"
#include "widgets/hideable_child.h"

class QVBoxLayout;

namespace corvanta::widgets {

class ExpandingContainer;
class SettingTile;
class Switch;

class TileAction {
public:
    virtual ~TileAction() = default;
    // What stands at the end of the row (null: nothing), built once.
    virtual QWidget* buildTrailing(SettingTile& tile) = 0;
    virtual void onTap(SettingTile& tile) = 0;
    // The tile's insets when none are given.
    virtual QMargins defaultInsets() const { return {16, 0, 16, 0}; }
};

class SwitchTileAction : public TileAction {
public:
    SwitchTileAction(bool value, std::function<void(bool)> onChanged);
    QWidget* buildTrailing(SettingTile& tile) override;
    void onTap(SettingTile& tile) override;
    QMargins defaultInsets() const override { return {16, 0, 8, 0}; }
    Switch* toggle() const { return switch_; }

private:
    bool value_;
    std::function<void(bool)> onChanged_;
    Switch* switch_ = nullptr;
};

// Opens OptionsDialog; the handler gets the option chosen, none when the
// dialog is dismissed.
template <typename T>
class OptionsTileAction : public TileAction {
public:
    OptionsTileAction(l10n::Text title, std::vector<T> options, std::optional<T> current,
                      std::function<QString(const T&)> textOf, std::function<void(std::optional<T>)> onChanged)
        : title_(std::move(title)),
          options_(std::move(options)),
          current_(std::move(current)),
          textOf_(std::move(textOf)),
          onChanged_(std::move(onChanged))
    {
    }
    QWidget* buildTrailing(SettingTile&) override { return nullptr; }
    void onTap(SettingTile& tile) override;

private:
    l10n::Text title_;  // opened in the language of the moment
    std::vector<T> options_;
    std::optional<T> current_;
    std::function<QString(const T&)> textOf_;
    std::function<void(std::optional<T>)> onChanged_;
};

// Opens TextInputDialog, its catalogue texts in the language of the moment;
// the handler gets the accepted text, none on cancel.
class InputTileAction : public TileAction {
public:
    InputTileAction(TextInputOptions options, std::function<void(std::optional<QString>)> onChanged);
    QWidget* buildTrailing(SettingTile&) override { return nullptr; }
    void onTap(SettingTile& tile) override;

private:
    TextInputOptions options_;
    std::function<void(std::optional<QString>)> onChanged_;
};

struct ListTileOptions {
    std::optional<int> maxWidth;  // 360 when absent
    bool keep = false;            // held for the callers that pass it; no effect here
    bool asPage = false;          // a full page also outside the mobile view
};

// Opens its page through openAdaptivePage; the handler gets the page's
// result when it closes.
class ListTileAction : public TileAction {
public:
    using PageBuilder = std::function<QWidget*()>;
    ListTileAction(PageBuilder page, ListTileOptions options = {},
                   std::function<void(std::optional<std::any>)> onChanged = {});
    QWidget* buildTrailing(SettingTile&) override { return nullptr; }
    void onTap(SettingTile& tile) override;
    const ListTileOptions& options() const { return options_; }

private:
    PageBuilder page_;
    ListTileOptions options_;
    std::function<void(std::optional<std::any>)> onChanged_;
};

struct SettingTileOptions {
    l10n::Text title;
    std::optional<l10n::Text> subtitle;
    QWidget* titleWidget = nullptr;     // taken over; in place of the title text
    QWidget* subtitleWidget = nullptr;  // taken over
    QWidget* leading = nullptr;         // taken over
    std::optional<QMargins> insets;     // the action's default when absent
    int gap = 12;
    std::unique_ptr<TileAction> action;
    std::function<void()> onTap;  // in place of the action's tap
};

class SettingTile : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingTile)

public:
    explicit SettingTile(SettingTileOptions options, QWidget* parent = nullptr);

    TileAction* action() const { return options_.action.get(); }
    const l10n::Text& title() const { return options_.title; }
    const std::optional<l10n::Text>& subtitle() const { return options_.subtitle; }
    QMargins insets() const;
    QWidget* trailing() const { return trailing_; }
    // The holder of the row for a ListTileAction, null otherwise.
    ExpandingContainer* container() const;
    // What a tap does.
    void tap();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SettingTileOptions options_;
    QWidget* trailing_ = nullptr;
    bool hover_ = false;
};

// Holds a tile in HideableChild and keeps its place while the page opened
// from it is shown: the placeholder takes the tile's size and the tile is
// hidden from the open until 300 ms after the close.
class ExpandingContainer : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExpandingContainer)

public:
    static constexpr std::chrono::milliseconds transition{300};
    explicit ExpandingContainer(QWidget* tile, QWidget* parent = nullptr);
    HideableChild* holder() const { return holder_; }
    // Runs open (the page) with the tile's place kept; gives its result.
    QCoro::Task<std::optional<std::any>> expand(std::function<QCoro::Task<std::optional<std::any>>()> open);

private:
    HideableChild* holder_;
};

// The header of a group of tiles, in the settings pages' padding.
class SectionHeader : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SectionHeader)

public:
    static QMargins defaultPadding() { return {16, 16, 16, 8}; }
    SectionHeader(const l10n::Text& title, std::vector<QWidget*> actions = {}, QMargins padding = defaultPadding(),
                  QWidget* parent = nullptr);
};

// A titled page of tiles (the network and basic configuration pages).
class ListSection : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListSection)

public:
    ListSection(const l10n::Text& title, QWidget* body, std::vector<core::WidgetFactory> actions = {},
                QWidget* parent = nullptr);
};

// A scrolling column of settings widgets (taken over), for pages and tests.
QWidget* settingsColumn(const std::vector<QWidget*>& rows);

template <typename T>
void OptionsTileAction<T>::onTap(SettingTile& tile)
{
    [](QPointer<SettingTile> t, OptionsTileAction<T> self) -> QCoro::Task<> {
        auto task = showOptionsDialog<T>(t, self.title_.current(), self.options_, self.current_, self.textOf_);
        auto picked = co_await task;
        if (self.onChanged_)
            self.onChanged_(picked);
    }(QPointer<SettingTile>(&tile), *this);
}

}  // namespace corvanta::widgets
