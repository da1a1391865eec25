#pragma once
// The knowledge centre: the category list (one list view over header and
// article rows, the cards painted across their rows) and one article with
// its rich-text body. Inside a page frame a page gives only its body, else
// its own title bar with the refresh action.
//
//   base::detach(openKnowledgeCenter(this));   // a page on narrow windows, else a side sheet

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "commerce/knowledge/knowledge_state.h"
#include "l10n/text.h"

class QListView;
class QVBoxLayout;

namespace corvanta::widgets {
class AppBar;
class IconButton;
class RefreshIndicator;
}  // namespace corvanta::widgets

namespace corvanta::commerce {

// The list's rows: each category's header, then its articles.
class KnowledgeListModel : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KnowledgeListModel)

public:
    struct Row {
        bool header = false;
        QString category;
        int count = 0;                        // header: the category's articles
        account::KnowledgeListItem item;      // article rows
        bool firstOfCard = false, lastOfCard = false, firstRow = false, lastRow = false;
    };
    explicit KnowledgeListModel(QObject* parent = nullptr);
    void setCategories(const KnowledgeCategories& categories);
    const Row& row(int index) const { return rows_[std::size_t(index)]; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Row> rows_;
};

// Paints a row's slice of its category card.
class KnowledgeRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KnowledgeRowDelegate)

public:
    explicit KnowledgeRowDelegate(const KnowledgeListModel* model, QObject* parent = nullptr);
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const KnowledgeListModel* model_;
};

class KnowledgeCenterPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KnowledgeCenterPage)

public:
    // Starts loadKnowledgeList.
    explicit KnowledgeCenterPage(KnowledgeServices services = KnowledgeServices::standard(), QWidget* parent = nullptr);

    KnowledgeCenterState* state() const { return state_; }
    QCoro::Task<> loadKnowledgeList();
    QWidget* body() const { return body_; }
    QListView* list() const { return list_; }
    KnowledgeListModel* model() const { return model_; }
    widgets::RefreshIndicator* refreshIndicator() const { return refresh_; }
    // The own title bar (none inside a page frame, or before the first show).
    widgets::AppBar* ownAppBar() const { return bar_; }
    widgets::IconButton* ownRefreshAction() const { return refreshAction_; }

signals:
    // The article page opened from the list (tests wait on it).
    void articleOpened(std::int64_t id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildKnowledgeListBody();
    void rebuild();
    void openRow(const QModelIndex& index);

    KnowledgeCenterState* state_;
    QVBoxLayout* column_;
    QWidget* body_ = nullptr;
    QListView* list_ = nullptr;
    KnowledgeListModel* model_ = nullptr;
    widgets::RefreshIndicator* refresh_ = nullptr;
    widgets::AppBar* bar_ = nullptr;
    widgets::IconButton* refreshAction_ = nullptr;
    bool frameDecided_ = false;
};

class KnowledgeArticlePage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KnowledgeArticlePage)

public:
    // Starts loadKnowledgeArticle.
    KnowledgeArticlePage(std::int64_t id, KnowledgeServices services = KnowledgeServices::standard(),
                         QWidget* parent = nullptr);

    KnowledgeArticleState* state() const { return state_; }
    QCoro::Task<> loadKnowledgeArticle();
    QWidget* body() const { return body_; }
    widgets::RefreshIndicator* refreshIndicator() const { return refresh_; }
    widgets::AppBar* ownAppBar() const { return bar_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildKnowledgeArticleBody();
    // The article's title, or the catalogue's "Knowledge detail" before it is in.
    l10n::Text barTitle() const;
    void rebuild();

    KnowledgeArticleState* state_;
    QVBoxLayout* column_;
    QWidget* body_ = nullptr;
    widgets::RefreshIndicator* refresh_ = nullptr;
    widgets::AppBar* bar_ = nullptr;
    widgets::IconButton* refreshAction_ = nullptr;
    bool frameDecided_ = false;
};

// The frame's refresh: busy and disabled while it runs, the article's load
// reached through the guard (nothing when the page is gone).
QCoro::Task<> refreshKnowledgeArticle(QPointer<widgets::IconButton> action, QPointer<KnowledgeArticlePage> page);

// The article page at 600 wide, in a frame titled with the item's title.
QCoro::Task<> openKnowledgeArticle(QWidget* context, account::KnowledgeListItem item,
                                   KnowledgeServices services = KnowledgeServices::standard());
// The knowledge centre, opened adaptively in a frame whose refresh reaches
// the list through a guard (the account centre's knowledge tile).
QCoro::Task<> openKnowledgeCenter(QWidget* context, KnowledgeServices services = KnowledgeServices::standard());

}  // namespace corvanta::commerce
