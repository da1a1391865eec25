/*
 * Two editor pages, one for a list and one for key-value pairs, keep their entries in a
 * QStandardItemModel and paint them with a shared delegate. After construction the model is the
 * only store: raw texts live under custom roles, and the display text is built from them. A tap
 * goes from EditorListView through onEdit or onDelete to the page, which opens a dialog coroutine
 * or removes the row. The dialog's validator and the final add or edit use the same check. Once
 * shown inside a route, a page registers a callback that reads the model for the result.
 */
#include "widgets/list_editor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "l10n/message_loader.h"
#include "widgets/dialogs.h"
#include "widgets/icons.h"
#include "widgets/one_line.h"
#include "widgets/page_scaffold.h"
#include "widgets/route.h"
#include "widgets/theme.h"

namespace corvanta::widgets {

namespace {

constexpr IconCode addIcon = 0xE047, deleteIcon = 0xE1B9;
// The raw key and value are kept apart from the display text, since a titleBuilder may show
// something quite different; items() and the duplicate checks read these roles, not the title.
constexpr int keyRole = Qt::UserRole + 1, valueRole = Qt::UserRole + 2, subtitleRole = Qt::UserRole + 3;

// One painted row: title, optional subtitle, a drag grip (the list) and the
// delete button; no widget per row.
class RowDelegate : public QStyledItemDelegate {
public:
    // The view is the delegate's parent, so it deletes the delegate and view_ stays usable for
    // theme lookups during painting.
    RowDelegate(QWidget* view, bool grip) : QStyledItemDelegate(view), view_(view), grip_(grip) {}

    // A row is 56 high with a title alone and 72 with a subtitle, which leaves room for the fixed
    // text bands in paint().
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        return {200, index.data(subtitleRole).toString().isEmpty() ? 56 : 72};
    }

    // Lays the row out from both edges and gives the title what remains. In a row 400 wide at x 0,
    // the grip moves the text start from 16 to 48 and the delete box starts at 351, so the text is
    // 351 - 8 - 48 = 295 wide; without a grip it is 327.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Theme& theme = Theme::of(view_);
        const ColorScheme& c = theme.colors;
        const QRect r = option.rect;
        // The view paints its rows with one painter, so the pen, font and render hint changed here
        // must be restored before the next row.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, withAlpha(c.onSurface, stateLayer::hover));
        int left = r.left() + 16;
        if (grip_) {
            p->setPen(QPen(c.onSurfaceVariant, 2));
            const int cx = left + 8, cy = r.center().y();
            for (int dy : {-4, 0, 4})
                p->drawLine(cx - 7, cy + dy, cx + 7, cy + dy);
            left += 16 + 16;
        }
        // The same function gives the hit box in mouseReleaseEvent, so the painted button and the
        // area that reacts to a tap stay together.
        const QRect del = EditorListView::deleteBox(r);
        paintIcon(*p, deleteIcon, QRectF(del).adjusted(8, 8, -8, -8), c.onSurfaceVariant);
        const QString subtitle = index.data(subtitleRole).toString();
        const TextStyle titleStyle = theme.text.bodyLarge.scaled(theme.textScale);
        const TextStyle subStyle = theme.text.bodyMedium.scaled(theme.textScale);
        const int textWidth = del.left() - 8 - left;
        p->setFont(titleStyle.font());
        p->setPen(c.onSurface);
        const QFontMetrics fm(p->font());
        const QString title = fm.elidedText(oneLine(index.data(Qt::DisplayRole).toString()), Qt::ElideRight, textWidth);
        if (subtitle.isEmpty()) {
            p->drawText(QRect(left, r.top(), textWidth, r.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
        } else {
            // The title takes the band from 12 to 36 and the subtitle the one from 36 to 56,
            // measured from the top of a 72 high row.
            p->drawText(QRect(left, r.top() + 12, textWidth, 24), Qt::AlignVCenter | Qt::AlignLeft, title);
            p->setFont(subStyle.font());
            p->setPen(c.onSurfaceVariant);
            const QFontMetrics sm(p->font());
            p->drawText(QRect(left, r.top() + 36, textWidth, 20), Qt::AlignVCenter | Qt::AlignLeft,
                        sm.elidedText(subtitle, Qt::ElideRight, textWidth));
        }
        p->restore();
    }

private:
    QWidget* view_;
    bool grip_;
};

// Prepares the view for either page; only the list page passes reorder, so the map's rows cannot
// be dragged.
void setupView(EditorListView* view, bool reorder)
{
    view->setFrameShape(QFrame::NoFrame);
    // Map rows may differ in height, depending on whether their subtitle is empty, so the view
    // must ask for each row's size.
    view->setUniformItemSizes(false);
    view->setMouseTracking(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    if (reorder) {
        view->setDragEnabled(true);
        view->setAcceptDrops(true);
        view->setDropIndicatorShown(true);
        view->setDragDropMode(QAbstractItemView::InternalMove);
        view->setDefaultDropAction(Qt::MoveAction);
    }
}

QStandardItem* itemFor(const QString& display, const QString& subtitle)
{
    auto* item = new QStandardItem(display);
    item->setData(subtitle, subtitleRole);
    // Without the drop flag a dragged row can land between rows but not on top of one, which would
    // overwrite or nest entries. Without the editable flag no inline editor opens; edits go
    // through the dialog.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    return item;
}

// Builds the frame around either editor's list. The add button is the connection's context object,
// so the callback, which holds the page, is dropped with the button.
PageScaffold* editorFrame(const QString& title, QWidget* body, std::function<void()> onAdd)
{
    auto* fab = new FloatingActionButton(addIcon);
    QObject::connect(fab, &FloatingActionButton::clicked, fab, [onAdd] { onAdd(); });
    PageScaffoldOptions o;
    o.title = title;
    o.body = body;
    o.floatingActionButton = fab;
    return new PageScaffold(std::move(o));
}

}  // namespace

EditorTips defaultEditorTips(const QString& subject)
{
    const l10n::LocalizedMessages& texts = l10n::localizedMessages();
    return {texts.emptyTip(subject), texts.existsTip(subject)};
}

namespace {
// Fills each missing tip separately, so a caller may give just one of them. The defaults are
// looked up at every refusal rather than stored with the page.
EditorTips tipsFor(const EditorTips& given, const QString& title)
{
    if (!given.empty.isEmpty() && !given.exists.isEmpty())
        return given;
    EditorTips tips = defaultEditorTips(title);
    if (!given.empty.isEmpty())
        tips.empty = given.empty;
    if (!given.exists.isEmpty())
        tips.exists = given.exists;
    return tips;
}
}  // namespace

// ---- EditorListView

EditorListView::EditorListView(QWidget* parent) : QListView(parent) {}

// A 40 by 40 box, 8 in from the right edge and centred vertically. For a row at (0, 0) of 400 by
// 56, right() is 399 and the centre y is 27, so the box starts at (351, 7).
QRect EditorListView::deleteBox(const QRect& row)
{
    return {row.right() - 8 - 40, row.center().y() - 20, 40, 40};
}

// Remembers where the press began, so that the release can tell a tap from a drag. A press on
// empty space stores row -1.
void EditorListView::mousePressEvent(QMouseEvent* event)
{
    pressPos_ = event->position().toPoint();
    pressRow_ = indexAt(pressPos_).row();
    QListView::mousePressEvent(event);
}

// Counts as a tap only a left release on the pressed row, at most 8 pixels away in horizontal plus
// vertical distance: a shift of 4 and 4 is a tap, 4 and 5 is not.
void EditorListView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // The base class finishes its own handling of the release before a handler can change the
    // model, for instance by removing this row.
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !index.isValid() || index.row() != pressRow_ ||
        (pos - pressPos_).manhattanLength() > 8)
        return;
    // A tap in the delete box never falls through to onEdit, even when no onDelete is set.
    if (deleteBox(visualRect(index)).contains(pos)) {
        if (onDelete)
            onDelete(index.row());
    } else if (onEdit) {
        onEdit(index.row());
    }
}

// ---- ListEditorPage

ListEditorPage::ListEditorPage(ListEditorOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), model_(new QStandardItemModel(this))
{
    // Calling an empty std::function throws, so the default is put in place before the first row
    // is built and later calls need no test.
    if (!options_.titleBuilder)
        options_.titleBuilder = [](const QString& s) { return s; };
    // The model clones this prototype when it has to create items itself, as it does for a dropped
    // row.
    model_->setItemPrototype(new QStandardItem);
    for (const QString& item : options_.items) {
        auto* row = itemFor(options_.titleBuilder(item), {});
        row->setData(item, valueRole);
        model_->appendRow(row);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new EditorListView;
    setupView(view_, true);
    view_->setModel(model_);
    view_->setItemDelegate(new RowDelegate(view_, true));
    view_->onEdit = [this](int row) { editInteractive(row); };
    view_->onDelete = [this](int row) { remove(row); };
    scaffold_ = editorFrame(options_.title, view_, [this] { addInteractive(); });
    layout->addWidget(scaffold_);
}

QStringList ListEditorPage::items() const
{
    QStringList out;
    out.reserve(model_->rowCount());
    for (int i = 0; i < model_->rowCount(); ++i)
        out << model_->item(i)->data(valueRole).toString();
    return out;
}

// Trimming serves only the emptiness test. Duplicates are compared exactly, case and outer spaces
// included, so "a" and "a " may both be entries.
std::optional<QString> ListEditorPage::check(const QString& value, int row) const
{
    if (value.trimmed().isEmpty())
        return tipsFor(options_.tips, options_.title).empty;
    // The edited row is skipped, so saving it unchanged is allowed; -1 equals no index, so a new
    // entry is compared with every row.
    for (int i = 0; i < model_->rowCount(); ++i)
        if (i != row && model_->item(i)->data(valueRole).toString() == value)
            return tipsFor(options_.tips, options_.title).exists;
    return std::nullopt;
}

std::optional<QString> ListEditorPage::add(const QString& value)
{
    if (auto refused = check(value, -1))
        return refused;
    auto* row = itemFor(options_.titleBuilder(value), {});
    row->setData(value, valueRole);
    model_->appendRow(row);
    view_->scrollToBottom();
    return std::nullopt;
}

// A row out of range changes nothing and returns no refusal, so an empty result does not prove
// that a row was edited.
std::optional<QString> ListEditorPage::edit(int row, const QString& value)
{
    if (row < 0 || row >= model_->rowCount())
        return std::nullopt;
    if (auto refused = check(value, row))
        return refused;
    QStandardItem* item = model_->item(row);
    item->setData(value, valueRole);
    item->setText(options_.titleBuilder(value));
    return std::nullopt;
}

void ListEditorPage::remove(int row)
{
    if (row >= 0 && row < model_->rowCount())
        model_->removeRow(row);
}

// The target is the row's final index, counted after it has been taken out: with A B C D, move(0,
// 2) takes A, leaving B C D, and inserts it at 2, giving B C A D.
void ListEditorPage::move(int from, int to)
{
    const int n = model_->rowCount();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    // takeRow hands the items to the caller without deleting them, and insertRow gives them back
    // to the model, so all their roles survive the move.
    const QList<QStandardItem*> taken = model_->takeRow(from);
    model_->insertRow(to, taken);
}

// The coroutine's lambda captures nothing and gets the page as a parameter: parameters are copied
// into the coroutine frame, while captures would die with the temporary lambda at the first
// suspension.
void ListEditorPage::addInteractive()
{
    [](QPointer<ListEditorPage> self) -> QCoro::Task<> {
        TextInputOptions o;
        o.title = self->options_.title;
        o.validator = [self](const QString& t) -> std::optional<QString> {
            return self ? self->check(t, -1) : std::nullopt;
        };
        auto task = showTextInputDialog(self, o);
        const auto text = co_await task;
        // The page may have been destroyed while the dialog was open, and a cancelled dialog gives
        // no text. add() repeats the check against the rows as they are now.
        if (self && text)
            self->add(*text);
    }(QPointer<ListEditorPage>(this));
}

void ListEditorPage::editInteractive(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    [](QPointer<ListEditorPage> self, int r) -> QCoro::Task<> {
        TextInputOptions o;
        o.title = self->options_.title;
        o.initial = self->model_->item(r)->data(valueRole).toString();
        // The validator gets the row as well, so the entry's present text is not refused as its
        // own duplicate.
        o.validator = [self, r](const QString& t) -> std::optional<QString> {
            return self ? self->check(t, r) : std::nullopt;
        };
        auto task = showTextInputDialog(self, o);
        const auto text = co_await task;
        if (self && text)
            self->edit(r, *text);
    }(QPointer<ListEditorPage>(this), row);
}

// The route is looked up on showing, when the page has its place in the widget tree, rather than
// in the constructor. The callback reads items() when it is called, so later edits and drags are
// included.
void ListEditorPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (Route* route = Route::of(this)) {
        QPointer<ListEditorPage> self(this);
        route->setResultWhenLeft([self]() -> RouteResult {
            // The callback may outlive the page; it then yields no result instead of touching a
            // deleted widget.
            if (!self)
                return std::nullopt;
            return std::any(self->items());
        });
    }
}

// ---- MapEditorPage

MapEditorPage::MapEditorPage(MapEditorOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), model_(new QStandardItemModel(this))
{
    // Both builders get defaults before the rows are made: the key becomes the title and the value
    // the subtitle.
    if (!options_.titleBuilder)
        options_.titleBuilder = [](const QString& k, const QString&) { return k; };
    if (!options_.subtitleBuilder)
        options_.subtitleBuilder = [](const QString&, const QString& v) { return v; };
    for (const auto& [key, value] : options_.items) {
        auto* row = itemFor(options_.titleBuilder(key, value), options_.subtitleBuilder(key, value));
        row->setData(key, keyRole);
        row->setData(value, valueRole);
        model_->appendRow(row);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new EditorListView;
    setupView(view_, false);
    view_->setModel(model_);
    view_->setItemDelegate(new RowDelegate(view_, false));
    view_->onEdit = [this](int row) { editInteractive(row); };
    view_->onDelete = [this](int row) { remove(row); };
    scaffold_ = editorFrame(options_.title, view_, [this] { addInteractive(); });
    layout->addWidget(scaffold_);
}

// Builds the map in row order; checkKey keeps the keys distinct, so no row replaces another's
// value.
TextMap MapEditorPage::items() const
{
    TextMap out;
    for (int i = 0; i < model_->rowCount(); ++i)
        out.set(model_->item(i)->data(keyRole).toString(), model_->item(i)->data(valueRole).toString());
    return out;
}

// Only keys are restricted. Values may be empty or repeated, and an empty value under the default
// subtitleBuilder gives a one-line row.
std::optional<QString> MapEditorPage::checkKey(const QString& key, int row) const
{
    if (key.trimmed().isEmpty())
        return tipsFor(options_.tips, options_.title).empty;
    for (int i = 0; i < model_->rowCount(); ++i)
        if (i != row && model_->item(i)->data(keyRole).toString() == key)
            return tipsFor(options_.tips, options_.title).exists;
    return std::nullopt;
}

std::optional<QString> MapEditorPage::add(const QString& key, const QString& value)
{
    if (auto refused = checkKey(key, -1))
        return refused;
    auto* row = itemFor(options_.titleBuilder(key, value), options_.subtitleBuilder(key, value));
    row->setData(key, keyRole);
    row->setData(value, valueRole);
    model_->appendRow(row);
    return std::nullopt;
}

// A changed key stays in its row and so keeps its place in the map's order. Title and subtitle are
// rebuilt together, since either builder may use both key and value.
std::optional<QString> MapEditorPage::edit(int row, const QString& key, const QString& value)
{
    if (row < 0 || row >= model_->rowCount())
        return std::nullopt;
    if (auto refused = checkKey(key, row))
        return refused;
    QStandardItem* item = model_->item(row);
    item->setData(key, keyRole);
    item->setData(value, valueRole);
    item->setData(options_.subtitleBuilder(key, value), subtitleRole);
    item->setText(options_.titleBuilder(key, value));
    return std::nullopt;
}

void MapEditorPage::remove(int row)
{
    if (row >= 0 && row < model_->rowCount())
        model_->removeRow(row);
}

void MapEditorPage::addInteractive()
{
    // Row -1 stands for a new entry and passes the range test in editInteractive, even when the
    // model is empty.
    editInteractive(-1);
}

void MapEditorPage::editInteractive(int row)
{
    if (row >= model_->rowCount())
        return;
    // The key first, then its value; a cancel at either step changes nothing.
    [](QPointer<MapEditorPage> self, int r) -> QCoro::Task<> {
        TextInputOptions keyOptions;
        keyOptions.title = self->options_.title;
        if (r >= 0)
            keyOptions.initial = self->model_->item(r)->data(keyRole).toString();
        keyOptions.validator = [self, r](const QString& t) -> std::optional<QString> {
            return self ? self->checkKey(t, r) : std::nullopt;
        };
        auto keyTask = showTextInputDialog(self, keyOptions);
        const auto key = co_await keyTask;
        if (!self || !key)
            co_return;
        TextInputOptions valueOptions;
        // The value dialog is titled with the key just entered, and has no validator.
        valueOptions.title = *key;
        if (r >= 0)
            valueOptions.initial = self->model_->item(r)->data(valueRole).toString();
        auto valueTask = showTextInputDialog(self, valueOptions);
        const auto value = co_await valueTask;
        if (!self || !value)
            co_return;
        // Nothing is written to the model until both dialogs are done; add and edit then check the
        // key once more.
        if (r >= 0)
            self->edit(r, *key, *value);
        else
            self->add(*key, *value);
    }(QPointer<MapEditorPage>(this), row);
}

void MapEditorPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (Route* route = Route::of(this)) {
        QPointer<MapEditorPage> self(this);
        route->setResultWhenLeft([self]() -> RouteResult {
            if (!self)
                return std::nullopt;
            return std::any(self->items());
        });
    }
}

}  // namespace corvanta::widgets
