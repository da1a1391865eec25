#pragma once
// Pages that edit a list or a map of texts: add through TextInputDialog,
// edit by tapping a row, delete with its button, and (the list) drag to
// reorder. However the page is left, it resolves to what it shows: the list
// in its shown order, the map in insertion order. An empty entry or key is
// refused with emptyTip, a duplicate one with existsTip. Rows are one list
// view with a delegate, so long lists stay cheap.
//
//   auto* page = new ListEditorPage({.title = "Bypass", .items = domains});

#include <functional>
#include <optional>

#include <QListView>
#include <QStringList>
#include <QWidget>

#include "base/ordered_map.h"

class QStandardItemModel;

namespace corvanta::widgets {

class PageScaffold;

// Refusal texts; left empty, the catalogue's emptyTip and existsTip about
// the editor's title are used.
struct EditorTips {
    QString empty;
    QString exists;
};
EditorTips defaultEditorTips(const QString& subject);

// The list view of the editors: a tap on a row's delete button or elsewhere
// on the row goes to the handlers.
class EditorListView : public QListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditorListView)

public:
    explicit EditorListView(QWidget* parent = nullptr);
    std::function<void(int row)> onEdit, onDelete;
    // The delete button's box in a row's rectangle.
    static QRect deleteBox(const QRect& row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint pressPos_;
    int pressRow_ = -1;
};

struct ListEditorOptions {
    QString title;
    QStringList items;
    std::function<QString(const QString&)> titleBuilder;  // the item itself when absent
    EditorTips tips;
};

class ListEditorPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListEditorPage)

public:
    explicit ListEditorPage(ListEditorOptions options, QWidget* parent = nullptr);

    QStringList items() const;
    // The refusal text for value at row (-1: a new entry), none when valid.
    std::optional<QString> check(const QString& value, int row) const;
    // Each gives the refusal, none when done.
    std::optional<QString> add(const QString& value);
    std::optional<QString> edit(int row, const QString& value);
    void remove(int row);
    void move(int from, int to);
    // Open the input dialog for a new entry / for row.
    void addInteractive();
    void editInteractive(int row);

    EditorListView* view() const { return view_; }
    QStandardItemModel* model() const { return model_; }
    PageScaffold* scaffold() const { return scaffold_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    ListEditorOptions options_;
    QStandardItemModel* model_;
    EditorListView* view_;
    PageScaffold* scaffold_;
};

using TextMap = base::OrderedMap<QString, QString>;

struct MapEditorOptions {
    QString title;
    TextMap items;
    std::function<QString(const QString& key, const QString& value)> titleBuilder;     // the key when absent
    std::function<QString(const QString& key, const QString& value)> subtitleBuilder;  // the value when absent
    EditorTips tips;
};

class MapEditorPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapEditorPage)

public:
    explicit MapEditorPage(MapEditorOptions options, QWidget* parent = nullptr);

    TextMap items() const;
    std::optional<QString> checkKey(const QString& key, int row) const;
    std::optional<QString> add(const QString& key, const QString& value);
    std::optional<QString> edit(int row, const QString& key, const QString& value);
    void remove(int row);
    void addInteractive();
    void editInteractive(int row);

    EditorListView* view() const { return view_; }
    QStandardItemModel* model() const { return model_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    MapEditorOptions options_;
    QStandardItemModel* model_;
    EditorListView* view_;
    PageScaffold* scaffold_;
};

}  // namespace corvanta::widgets
