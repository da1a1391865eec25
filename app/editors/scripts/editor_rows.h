#pragma once
// The painted rows of the script and rule lists: a title, an optional
// subtitle (Qt::UserRole + 1), an optional drag grip and the delete button
// at the end (EditorListView::deleteBox); no widget per row.
//
//   view->setItemDelegate(new EditorRowDelegate(view, /*grip=*/true));

#include <QStyledItemDelegate>

#include "core/widget_factory.h"
#include "widgets/text_label.h"

class QAbstractItemView;

namespace corvanta::editors {

inline constexpr int subtitleRole = Qt::UserRole + 1;
// The list pages' add button and the rows' delete button.
inline constexpr core::IconCode listAddIcon = 0xE047, rowDeleteIcon = 0xE1B9;

class EditorRowDelegate : public QStyledItemDelegate {
public:
    EditorRowDelegate(QAbstractItemView* view, bool grip);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QAbstractItemView* view_;
    bool grip_;
};

// Sets a list view up as the editors show it (no frame, transparent,
// hover, pixel scrolling).
void setUpEditorList(QAbstractItemView* view);

// The one content line of a Feature-sheet card: elided to its width, the
// whole text as its tool tip.
class CardLine : public widgets::TextLabel {
public:
    explicit CardLine(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString full_;
};

}  // namespace corvanta::editors
