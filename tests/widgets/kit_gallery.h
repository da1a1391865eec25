#pragma once
// The kit's gallery: one page per control in every state worth seeing, under
// a window with its own theme scope. The screenshots and the benchmark use it.

#include <QString>
#include <QStringList>
#include <QWidget>

#include "widgets/value_notifier.h"

namespace corvanta::widgets {
class ThemeScope;
}

namespace corvanta::widgets::gallery {

// The control names, as they appear in the screenshot file names.
QStringList controls();

// A window showing control (or every control for "all"), themed by its own
// scope (light and dark themes of the default seed).
class GalleryWindow : public QWidget {
public:
    explicit GalleryWindow(const QString& control, QWidget* parent = nullptr);
    ThemeScope* scope() const { return scope_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeScope* scope_;
    ValueNotifier<QColor> wheelColor_{QColor(0xFF1976D2)};
};

}  // namespace corvanta::widgets::gallery
