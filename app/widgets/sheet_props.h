#pragma once
// The adaptive frame: content shown as a page, a bottom sheet or a side
// sheet, the kind handed to the content's builder by its opener. SheetProps
// draws the matching frame around a body; showSideSheet slides a panel in at
// the window's end edge; openAdaptivePage picks a page in the mobile view and
// a side sheet otherwise.
//
//   auto r = co_await openAdaptivePage(this, [](SheetType t) {
//       return new SheetProps(t, new FeatureList, "Feature");
//   });

#include <any>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "l10n/text.h"
#include "widgets/modal_route.h"

namespace corvanta::widgets {

class AppBar;
class PageScaffold;

enum class SheetType { page, bottomSheet, sideSheet };

struct BoxConstraints {
    int minWidth = 0;
    int maxWidth = std::numeric_limits<int>::max();
    int minHeight = 0;
    int maxHeight = std::numeric_limits<int>::max();
};

// The bottom of the window's view padding (the system inset at the bottom
// edge, not the keyboard): 0 on the desktop; tests inject one.
int viewPaddingBottom();
void setViewPaddingBottom(int inset);

class SheetProps : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SheetProps)

public:
    // body and actions are taken over.
    SheetProps(SheetType type, QWidget* body, l10n::Text title, std::vector<QWidget*> actions = {},
               QWidget* parent = nullptr);

    SheetType type() const { return type_; }
    // Builds the other frame at once around the same body and actions.
    void setType(SheetType type);
    QWidget* body() const { return body_; }
    // The header bar of the current frame.
    AppBar* header() const { return header_; }
    // The frame for a page or side sheet (null for a bottom sheet).
    PageScaffold* scaffold() const { return scaffold_; }
    // The bottom sheet's handle and inset box (null for the other kinds).
    QWidget* handle() const { return handle_; }
    QWidget* insetBox() const { return inset_; }

    static constexpr double bottomRadius = 28;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();

    SheetType type_;
    QWidget* body_;
    l10n::Text title_;
    std::vector<QWidget*> actions_;
    QWidget* frame_ = nullptr;
    AppBar* header_ = nullptr;
    PageScaffold* scaffold_ = nullptr;
    QWidget* handle_ = nullptr;
    QWidget* inset_ = nullptr;
};

// The surface the side-sheet route shows its content in, held to its
// constraints.
class SideSheetPanel : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SideSheetPanel)

public:
    using Builder = std::function<QWidget*()>;
    SideSheetPanel(Builder builder, QColor backgroundColor, double elevation, BoxConstraints constraints,
                   QWidget* parent = nullptr);

    const BoxConstraints& constraints() const { return constraints_; }
    QColor backgroundColor() const { return background_; }
    double elevation() const { return elevation_; }
    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_;
    double elevation_;
    BoxConstraints constraints_;
    QWidget* content_ = nullptr;
};

// The route of showSideSheet: a dismissible barrier and the panel at the end
// edge, sliding in and out.
class SideSheetRoute : public ModalRoute {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SideSheetRoute)

public:
    SideSheetRoute(SideSheetPanel::Builder builder, BoxConstraints constraints);
    SideSheetPanel* panel() const { return panel_; }

protected:
    QWidget* buildContent(QWidget* barrier) override;
    QRect contentGeometry(const QRect& area, double t) const override;
    void applyAnimation(double t, bool reversing) override;

private:
    SideSheetPanel::Builder builder_;
    BoxConstraints constraints_;
    SideSheetPanel* panel_ = nullptr;
};

QCoro::Task<std::optional<std::any>> showSideSheet(QWidget* context, SideSheetPanel::Builder builder,
                                                   BoxConstraints constraints);

using AdaptiveBuilder = std::function<QWidget*(SheetType)>;
// A page (SheetType::page) in the mobile view or when asPage, otherwise a side
// sheet of at most maxWidth (SheetType::sideSheet); gives the page's result.
QCoro::Task<std::optional<std::any>> openAdaptivePage(QWidget* context, AdaptiveBuilder builder, int maxWidth = 360,
                                                      bool asPage = false);

struct AdaptiveSheetOptions {
    // Lets the bottom sheet take the full height instead of 9/16.
    bool scrollControlled = false;
};
// A bottom sheet (SheetType::bottomSheet) in the mobile view, otherwise a side
// sheet of at most 360 wide (SheetType::sideSheet); gives the sheet's result.
QCoro::Task<std::optional<std::any>> showAdaptiveSheet(QWidget* context, AdaptiveBuilder builder,
                                                       AdaptiveSheetOptions options = {});

// Whether context is in the mobile view (window width up to 600).
bool isMobileViewOf(const QWidget* context);

}  // namespace corvanta::widgets
