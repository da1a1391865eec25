/*
 * Holds a light and a dark theme for one window and brings the one in force to its palette, the
 * tooltips and the stock widgets below it. Each setter changes its input and calls apply(), which
 * returns early when the resulting theme equals the last one applied. Widgets that come later are
 * adopted through an event filter on the application. Menus and plain scroll bars get a themed
 * sheet that is replaced on a switch; edits and item views get one fixed sheet and are recoloured
 * through their palette. Controls that paint themselves reach current() through find().
 */
#include "widgets/theme_scope.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolTip>
#include <QWidget>

#include "storage/state_notifiers.h"
#include "widgets/app_scrollbar.h"

namespace corvanta::widgets {

namespace {
Theme defaultTheme(core::Brightness b)
{
    return buildTheme(storage::generateColorScheme(0xFF1976D2, b, core::DynamicSchemeVariant::content), b, false, 1.0);
}
}  // namespace

ThemeScope::ThemeScope(QWidget* window)
    : QObject(window), window_(window), light_(defaultTheme(core::Brightness::light)),
      dark_(defaultTheme(core::Brightness::dark))
{
    // find() looks the scope up by this name, so the two must match.
    setObjectName(QStringLiteral("ThemeScope"));
    // The filter sees the events of the whole application; the find(w) == this checks keep the
    // scope to its own widgets.
    qApp->installEventFilter(this);
    apply(true);
}

namespace {
// Edits and item views take their colours from the palette; their sheet only
// clears the frame, so a switch never re-polishes them (an item view lays all
// its rows out again on each re-polish).
bool takesFixedSheet(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

const QString& fixedSheet()
{
    // The text is the same in both themes, so comparing a widget's sheet with it tells whether the
    // widget was adopted this way.
    static const QString sheet = QStringLiteral(
        "QLineEdit, QPlainTextEdit, QTextEdit, QAbstractItemView { background: transparent; border: none; }");
    return sheet;
}

// The sheet's style takes a copy of the palette at polish: retint the copy,
// keeping the background roles the sheet cleared.
void retint(QWidget* w, const QPalette& themed, const Theme& t)
{
    QPalette p = w->palette();
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
        const auto role = static_cast<QPalette::ColorRole>(r);
        if (role == QPalette::NoRole || role == QPalette::Base || role == QPalette::Window ||
            role == QPalette::Button || role == w->backgroundRole())
            continue;
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setBrush(group, role, themed.brush(group, role));
    }
    // A sheet's colour gives the placeholder that colour at half its alpha.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Half the alpha, rounded up: 255 gives 128.
        QColor placeholder = themed.color(group, QPalette::Text);
        placeholder.setAlpha((placeholder.alpha() + 1) / 2);
        p.setColor(group, QPalette::PlaceholderText, placeholder);
    }
    // Item views mark their selection in the secondary container colours, as the themed sheet
    // does, not in the primary colour that paletteFor() sets.
    if (qobject_cast<QAbstractItemView*>(w)) {
        p.setColor(QPalette::Highlight, t.colors.secondaryContainer);
        p.setColor(QPalette::HighlightedText, t.colors.onSecondaryContainer);
    }
    // setPalette() sends a PaletteChange, which eventFilter() answers with another retint().
    // Leaving an equal palette alone ends that loop.
    if (p != w->palette())
        w->setPalette(p);

}
}  // namespace

bool ThemeScope::isStockWidget(const QWidget* w) const
{
    // A plain scroll area matches no rule of the sheet, only its bars do:
    // the sheet goes on the bars, never over the page the area holds (a
    // sheet over a page repolishes all of it each time it is reparented).
    // The kit's own bar paints itself.
    const bool bar = qobject_cast<const QScrollBar*>(w) && !qobject_cast<const KitScrollBar*>(w);
    const bool fixed = takesFixedSheet(w);
    if (!(fixed || bar || qobject_cast<const QMenu*>(w)))
        return false;
    // A widget inside a stock widget already has a sheet that covers it.
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        // The themed sheet on an ancestor covers each stock type, the fixed one just edits and
        // item views. So a plain scroll bar inside a list view with the fixed sheet still gets a
        // sheet of its own, while one inside a menu does not.
        const QString& sheet = p->styleSheet();
        if (!sheet.isEmpty() && (sheet == sheet_ || (fixed && sheet == fixedSheet())))
            return false;
    }
    // With nested scopes only the nearest one takes the widget.
    return find(w) == this;
}

bool ThemeScope::eventFilter(QObject* watched, QEvent* event)
{
    // The sheet's style sets the palette again as it polishes: retint after.
    if (event->type() == QEvent::PaletteChange && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->styleSheet() == fixedSheet() && find(w) == this)
            retint(w, palette_, appliedValue_);
        return QObject::eventFilter(watched, event);
    }
    // A widget polished, or moved (with what it holds) under this scope.
    if ((event->type() == QEvent::Polish || event->type() == QEvent::ParentChange) && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (find(w) == this) {
            adopt(w);
            // A ParentChange goes only to the widget that was moved, and children polished earlier
            // get no new Polish, so they are adopted from here.
            for (QWidget* child : w->findChildren<QWidget*>())
                adopt(child);
        }
    }
    return QObject::eventFilter(watched, event);
}

void ThemeScope::adopt(QWidget* w)
{
    // A widget with a sheet, its own or one set here, is left alone. That makes repeated polishes
    // harmless and keeps a widget from being listed twice.
    if (w->styleSheet().isEmpty() && isStockWidget(w))
        styleStock(w);
}

void ThemeScope::styleStock(QWidget* w)
{
    if (takesFixedSheet(w)) {
        // Sheet first, retint after: polishing with the sheet writes to the palette and would undo
        // the colours.
        fixed_.emplace_back(w);
        w->setStyleSheet(fixedSheet());
        retint(w, palette_, appliedValue_);
        return;
    }
    // The list holds guarded pointers, as a widget may be deleted at any time; apply() drops the
    // null ones.
    stock_.emplace_back(w);
    w->setStyleSheet(sheet_);
}

void ThemeScope::setThemes(const Theme& light, const Theme& dark)
{
    light_ = light;
    dark_ = dark;
    apply();
}

void ThemeScope::setMode(core::ThemeMode mode)
{
    mode_ = mode;
    apply();
}

void ThemeScope::setSystemBrightness(core::Brightness brightness)
{
    // Stored in each mode but used only in system mode. In the others apply() finds the theme
    // unchanged and returns.
    system_ = brightness;
    apply();
}

void ThemeScope::followSystemBrightness(base::rx::Container& container)
{
    container.bind(this, storage::systemBrightnessProvider,
                   [this](const core::Brightness& b) { setSystemBrightness(b); });
}

core::Brightness ThemeScope::effectiveBrightness() const
{
    switch (mode_) {
    case core::ThemeMode::light:
        return core::Brightness::light;
    case core::ThemeMode::dark:
        return core::Brightness::dark;
    case core::ThemeMode::system:
        break;
    }
    return system_;
}

const Theme& ThemeScope::current() const
{
    // The reference points at a member: setThemes() changes what it shows, and after a switch of
    // brightness it is no longer the current theme. Ask again rather than keep it.
    return effectiveBrightness() == core::Brightness::dark ? dark_ : light_;
}

ThemeScope* ThemeScope::find(const QWidget* widget)
{
    // Climbs from the widget itself through its parents, so the nearest scope wins and a dialog
    // with a parent finds its parent's scope. A null widget, or one outside any scope, gives null.
    // Looking at direct children only keeps a scope set further down from being taken for that of
    // an ancestor.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* scope = w->findChild<ThemeScope*>(QStringLiteral("ThemeScope"), Qt::FindDirectChildrenOnly))
            return scope;
    }
    return nullptr;
}

void ThemeScope::apply(bool force)
{
    const Theme& next = current();
    // Themes are compared by value, so setting equal ones again repaints nothing and emits no
    // signal.
    if (!force && applied_ && appliedValue_ == next)
        return;
    applied_ = true;
    appliedValue_ = next;
    // Kept before sheet_ is overwritten: a widget is given the new sheet only if it still has the
    // old one, so a sheet set by its owner since then survives.
    const QString previous = sheet_;
    sheet_ = styleSheetFor(next);
    std::erase_if(stock_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    for (const QPointer<QWidget>& w : stock_)
        if (w->styleSheet() == previous)
            w->setStyleSheet(sheet_);
    // palette_ and appliedValue_ must both be new before the loop below, because setPalette()
    // comes back through eventFilter(), which retints from these two.
    palette_ = paletteFor(next);
    std::erase_if(fixed_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    for (const QPointer<QWidget>& w : fixed_)
        retint(w, palette_, next);
    if (window_) {
        window_->setPalette(palette_);
        QToolTip::setPalette(palette_);
        window_->update();
        // Controls that paint from Theme::of() need this where the palette stays equal, as when
        // only the text scale changes.
        for (QWidget* child : window_->findChildren<QWidget*>())
            child->update();
    }
    // Last, so that a listener finds the sheet, the palettes and current() already switched.
    emit themeChanged();
}

QPalette ThemeScope::paletteFor(const Theme& t)
{
    const ColorScheme& c = t.colors;
    QPalette p;
    p.setColor(QPalette::Window, c.surface);
    p.setColor(QPalette::WindowText, c.onSurface);
    p.setColor(QPalette::Base, c.surfaceContainerHighest);
    p.setColor(QPalette::AlternateBase, c.surfaceContainer);
    p.setColor(QPalette::Text, c.onSurface);
    p.setColor(QPalette::PlaceholderText, c.onSurfaceVariant);
    p.setColor(QPalette::Button, c.surfaceContainerHigh);
    p.setColor(QPalette::ButtonText, c.onSurface);
    p.setColor(QPalette::Highlight, c.primary);
    p.setColor(QPalette::HighlightedText, c.onPrimary);
    p.setColor(QPalette::ToolTipBase, c.inverseSurface);
    p.setColor(QPalette::ToolTipText, c.onInverseSurface);
    p.setColor(QPalette::Link, c.primary);
    p.setColor(QPalette::Mid, c.outlineVariant);
    p.setColor(QPalette::Dark, c.outline);
    p.setColor(QPalette::Shadow, c.shadow);
    // setColor() without a group writes all groups, the disabled one too, so these faded colours
    // must come after the lines above.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, withAlpha(c.onSurface, stateLayer::disabledContent));
    return p;
}

QString ThemeScope::styleSheetFor(const Theme& t)
{
    const ColorScheme& c = t.colors;
    auto rgba = [](const QColor& q) {
        // Red, green and blue as 0 to 255, alpha as a fraction with three decimals: 0.45 becomes
        // 0.450.
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(q.red()).arg(q.green()).arg(q.blue()).arg(q.alphaF(), 0, 'f', 3);
    };
    // The first arg() call fills %1 to %9. The second starts at the lowest number left, so its
    // arguments go to %10 to %13 in order. The inserted colours hold no percent sign that the
    // second call could take for a place. A new colour needs the next number and its argument at
    // the matching position.
    return QStringLiteral(
               "QLineEdit, QPlainTextEdit, QTextEdit { background: transparent; color: %1; border: none;"
               " selection-background-color: %2; selection-color: %3; }"
               "QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: %11; }"
               "QAbstractItemView { background: transparent; color: %1; border: none;"
               " selection-background-color: %12; selection-color: %13; }"
               "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
               "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }"
               "QScrollBar::handle { background: %4; border-radius: 3px; min-height: 24px; min-width: 24px; }"
               "QScrollBar::handle:hover { background: %5; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"
               "QMenu { background: %6; color: %1; border: 1px solid %7; border-radius: 4px; padding: 4px 0; }"
               "QMenu::item { padding: 8px 24px 8px 12px; }"
               "QMenu::item:selected { background: %8; }"
               "QMenu::separator { height: 1px; background: %7; margin: 4px 0; }"
               "QToolTip { background: %9; color: %10; border: none; padding: 4px 8px; border-radius: 4px; }")
        .arg(rgba(c.onSurface), rgba(c.primary), rgba(c.onPrimary), rgba(withAlpha(c.onSurfaceVariant, 0.45)),
             rgba(withAlpha(c.onSurfaceVariant, 0.7)), rgba(c.surfaceContainer), rgba(c.outlineVariant),
             rgba(withAlpha(c.onSurface, stateLayer::hover)), rgba(c.inverseSurface))
        .arg(rgba(c.onInverseSurface), rgba(withAlpha(c.onSurface, stateLayer::disabledContent)),
             rgba(c.secondaryContainer), rgba(c.onSecondaryContainer));
}

}  // namespace corvanta::widgets
