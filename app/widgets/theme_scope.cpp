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
    setObjectName(QStringLiteral("ThemeScope"));
    qApp->installEventFilter(this);
    apply(true);
}

bool ThemeScope::isStockWidget(const QWidget* w) const
{
    // A plain scroll area matches no rule of the sheet, only its bars do:
    // the sheet goes on the bars, never over the page the area holds (a
    // sheet over a page repolishes all of it each time it is reparented).
    const bool styledArea = qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
                            qobject_cast<const QTextEdit*>(w);
    // The kit's own bar paints itself.
    const bool bar = qobject_cast<const QScrollBar*>(w) && !qobject_cast<const KitScrollBar*>(w);
    if (!(qobject_cast<const QLineEdit*>(w) || styledArea || bar ||
          qobject_cast<const QMenu*>(w)))
        return false;
    // A scroll bar or line edit inside a stock widget already has the sheet.
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!p->styleSheet().isEmpty() && p->styleSheet() == sheet_)
            return false;
    }
    return find(w) == this;
}

bool ThemeScope::eventFilter(QObject* watched, QEvent* event)
{
    // A widget polished, or moved (with what it holds) under this scope.
    if ((event->type() == QEvent::Polish || event->type() == QEvent::ParentChange) && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (find(w) == this) {
            adopt(w);
            for (QWidget* child : w->findChildren<QWidget*>())
                adopt(child);
        }
    }
    return QObject::eventFilter(watched, event);
}

void ThemeScope::adopt(QWidget* w)
{
    if (w->styleSheet().isEmpty() && isStockWidget(w))
        styleStock(w);
}

void ThemeScope::styleStock(QWidget* w)
{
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
    return effectiveBrightness() == core::Brightness::dark ? dark_ : light_;
}

ThemeScope* ThemeScope::find(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* scope = w->findChild<ThemeScope*>(QStringLiteral("ThemeScope"), Qt::FindDirectChildrenOnly))
            return scope;
    }
    return nullptr;
}

void ThemeScope::apply(bool force)
{
    const Theme& next = current();
    if (!force && applied_ && appliedValue_ == next)
        return;
    applied_ = true;
    appliedValue_ = next;
    const QString previous = sheet_;
    sheet_ = styleSheetFor(next);
    std::erase_if(stock_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    for (const QPointer<QWidget>& w : stock_)
        if (w->styleSheet() == previous)
            w->setStyleSheet(sheet_);
    if (window_) {
        const QPalette palette = paletteFor(next);
        window_->setPalette(palette);
        QToolTip::setPalette(palette);
        window_->update();
        for (QWidget* child : window_->findChildren<QWidget*>())
            child->update();
    }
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
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, withAlpha(c.onSurface, stateLayer::disabledContent));
    return p;
}

QString ThemeScope::styleSheetFor(const Theme& t)
{
    const ColorScheme& c = t.colors;
    auto rgba = [](const QColor& q) {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(q.red()).arg(q.green()).arg(q.blue()).arg(q.alphaF(), 0, 'f', 3);
    };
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
