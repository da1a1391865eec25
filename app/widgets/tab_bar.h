#pragma once
// Tabs: a row of text tabs over a 3-high indicator under the current one,
// and a drop-down in the look of the outlined text field. Tabs with icons
// show each icon above its text, in a bar 72 high.
//
//   auto* tabs = new TabBar({"Open", "Closed"}, this);
//   tabs->setIcons({0xEF2D, 0xE50D});
//   connect(tabs, &TabBar::currentChanged, this, [this](int i) { show(i); });
//   auto* region = new DropdownField("Region", {"Asia", "Europe"}, 0, this);

#include <initializer_list>
#include <vector>

#include <QList>
#include <QStringList>
#include <QWidget>

#include "core/widget_factory.h"
#include "l10n/text.h"

class QMenu;

namespace corvanta::widgets {

class TabBar : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabBar)

public:
    // Catalogue texts among tabs follow the language.
    TabBar(std::initializer_list<l10n::Text> tabs, QWidget* parent = nullptr);
    explicit TabBar(const QStringList& tabs, QWidget* parent = nullptr);
    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);
    const QStringList& tabs() const { return tabs_; }
    // One code point per tab, in order (0: no icon); none at all gives the
    // text-only bar of 48.
    void setIcons(std::vector<core::IconCode> icons);
    const std::vector<core::IconCode>& icons() const { return icons_; }
    // The rectangle of tab index.
    QRect tabRect(int index) const;
    QSize sizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int barHeight() const;

    QList<l10n::Text> sources_;
    QStringList tabs_;
    std::vector<core::IconCode> icons_;
    int current_ = 0;
};

class DropdownField : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DropdownField)

public:
    DropdownField(QString label, QStringList options, int current = -1, QWidget* parent = nullptr);
    int currentIndex() const { return current_; }
    QString currentText() const { return current_ >= 0 ? options_.value(current_) : QString(); }
    void setCurrentIndex(int index);
    const QStringList& options() const { return options_; }
    // New options, current unchanged by signal.
    void setOptions(QStringList options, int current = -1);
    // Opens the menu of options below the field.
    void openMenu();
    // Without outline and floating label, 40 high, its width from the
    // longest option (a selector inside another field); with no current
    // option it shows placeholder.
    // A catalogue placeholder follows the language.
    void setBorderless(bool borderless, const l10n::Text& placeholder = {});
    QMenu* menu() const { return menu_; }
    QSize sizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString label_;
    QStringList options_;
    int current_;
    QMenu* menu_ = nullptr;
    bool borderless_ = false;
    QString placeholder_;
};

}  // namespace corvanta::widgets
