#pragma once
// The frame every page sits in: a title bar (its own, built from an
// AppBarState, or one given from outside), a loading bar under it, a row of
// keyword chips, the body and a floating action button. The own bar carries
// the search mode: the search action opens a field whose edits go to
// onSearch; back, close and the clear button on an empty field close it.
//
//   PageScaffoldOptions o;  o.title = "Logs";  o.body = list;
//   o.searchState = core::AppBarSearchState{.onSearch = [this](const QString& q) { filter(q); }};
//   auto* page = new PageScaffold(std::move(o));

#include <functional>
#include <optional>
#include <vector>

#include <QColor>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "core/view_states.h"
#include "l10n/text.h"
#include "widgets/theme.h"
#include "widgets/value_notifier.h"

class QLineEdit;
class QHBoxLayout;
class QVBoxLayout;
class QAbstractButton;

namespace corvanta::widgets {

class FlowLayout;
class IconButton;
class LinearProgress;
class TextLabel;

// A title bar: leading control, title (text or widget), actions.
struct AppBarOptions {
    l10n::Text title;
    QWidget* titleWidget = nullptr;  // taken over; in place of the text
    std::vector<QWidget*> actions;   // taken over, in order
    std::optional<QColor> backgroundColor;  // the surface colour when not set
    // A back control, shown only when the route can be left.
    bool automaticLeading = true;
    bool centerTitle = false;
    // Draws no surface of its own.
    bool transparent = false;
};

// What the search theme replaces in a title bar.
struct AppBarLook {
    QColor background;
    std::optional<QColor> iconColor;
    TextStyle titleStyle;
    TextStyle toolbarStyle;
    bool fieldBorder = true;
};

class AppBar : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppBar)

public:
    static constexpr int height = 64;
    explicit AppBar(AppBarOptions options, QWidget* parent = nullptr);

    // The leading control when shown (set when the bar is shown).
    QAbstractButton* leading() const { return leading_; }
    // An explicit leading control (taken over), in place of the automatic one.
    void setLeading(QAbstractButton* leading);
    const std::vector<QWidget*>& actions() const { return options_.actions; }
    bool automaticLeading() const { return options_.automaticLeading; }
    bool titleCentered() const { return options_.centerTitle; }
    bool isTransparent() const { return options_.transparent; }
    QWidget* titleWidget() const { return title_; }
    QColor backgroundColor() const;
    // Replaces the look (the search theme); none goes back to the theme's.
    void setLook(std::optional<AppBarLook> look);
    const std::optional<AppBarLook>& look() const { return look_; }

    QSize sizeHint() const override { return {360, height}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateLeading();
    void place();

    AppBarOptions options_;
    QAbstractButton* leading_ = nullptr;
    bool explicitLeading_ = false;
    QWidget* title_ = nullptr;
    QHBoxLayout* actionsRow_ = nullptr;
    QWidget* actionsBox_ = nullptr;
    std::optional<AppBarLook> look_;
};

// The floating action button: a 56 square with corner radius 16.
class FloatingActionButton : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FloatingActionButton)

public:
    explicit FloatingActionButton(core::IconCode icon, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {56, 56}; }
    static constexpr double radius = 16;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    core::IconCode icon_;
    bool hover_ = false;
};

struct PageScaffoldOptions {
    l10n::Text title;
    std::vector<core::WidgetFactory> actions;
    QWidget* body = nullptr;                  // taken over
    QWidget* floatingActionButton = nullptr;  // taken over
    QWidget* appBar = nullptr;                // taken over; replaces the own bar
    std::optional<QColor> backgroundColor;
    bool isLoading = false;
    std::optional<core::AppBarSearchState> searchState;
    QStringList keywords;
    std::function<void(const QStringList&)> onKeywordsUpdate;
    // Asked by a back action when the search is not open.
    std::function<QCoro::Task<bool>()> onPop;
};

class PageScaffold : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageScaffold)

public:
    explicit PageScaffold(PageScaffoldOptions options, QWidget* parent = nullptr);

    ValueNotifier<core::AppBarState>& appBarState() { return appBarState_; }
    ValueNotifier<QStringList>& keywords() { return keywords_; }

    // True while the search state's query is set (an empty one too).
    bool isSearching() const;
    void openSearch();
    // Clears the field, calls onSearch(""), sets the query to none.
    void closeSearch();
    // The clear button: clears a text, closes the search on an empty one.
    void clearSearch();

    // A new configuration: a changed search state is copied into the
    // app-bar state (its actions stay).
    void setSearchState(std::optional<core::AppBarSearchState> searchState);
    void setLoading(bool loading);
    bool isLoading() const { return loading_; }
    void setTitle(const l10n::Text& title);
    void setBody(QWidget* body);
    QWidget* body() const { return body_; }

    // The bar shown (own or given), the search field while searching.
    QWidget* appBar() const { return bar_; }
    AppBar* ownAppBar() const { return ownBar_; }
    QLineEdit* searchField() const { return field_; }
    QAbstractButton* searchAction() const { return searchAction_; }
    QAbstractButton* clearButton() const { return clearButton_; }
    LinearProgress* loadingBar() const { return progress_; }
    QWidget* keywordRow() const { return chipRow_; }
    QWidget* floatingActionButton() const { return fab_; }

    // Asked by the back action of the route (the page's pop guard).
    QCoro::Task<bool> mayPop();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuildBar();
    // The search look follows the theme of the window the frame is in.
    void applyLook();
    void rebuildChips();
    void placeFab();

    PageScaffoldOptions options_;
    ValueNotifier<core::AppBarState> appBarState_;
    ValueNotifier<QStringList> keywords_;
    bool loading_;
    QVBoxLayout* column_;
    QWidget* barHost_;
    QVBoxLayout* barHostLayout_;
    QWidget* bar_ = nullptr;
    AppBar* ownBar_ = nullptr;
    bool barWasSearching_ = false;
    QLineEdit* field_ = nullptr;
    QAbstractButton* searchAction_ = nullptr;
    QAbstractButton* clearButton_ = nullptr;
    LinearProgress* progress_;
    QWidget* chipRow_;
    FlowLayout* chips_;
    QWidget* bodyHost_;
    QVBoxLayout* bodyLayout_;
    QWidget* body_ = nullptr;
    QWidget* fab_ = nullptr;
};

// The look of the own title bar while its search is open: 0xFF212121 in a
// dark scheme, white otherwise, grey icons, titleLarge and bodyMedium, no
// field border.
AppBarLook searchAppBarLook(const Theme& theme);
// Puts bar under the search look when the frame is searching (and back under
// the theme's otherwise); gives bar.
QWidget* withSearchTheme(const PageScaffold& frame, AppBar* bar);

// The nearest page frame holding w, or null.
PageScaffold* findPageScaffoldState(const QWidget* w);

}  // namespace corvanta::widgets
