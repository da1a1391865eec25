#pragma once
// Wrappers the pages place around themselves.
//
// BackBlock: while it is shown, back navigation and the window close are
// blocked. It sets backBlockProvider true one frame after it appears and
// false one frame after it goes, through the global container; nothing else
// sets the flag true.
//
// HomePageWrapper: a home page that, with keep, stays built while another
// page is shown; without keep it is destroyed when hidden and rebuilt from
// its builder when shown again.

#include <functional>

#include <QPointer>
#include <QWidget>

namespace corvanta::widgets {

class BackBlock : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackBlock)

public:
    explicit BackBlock(QWidget* child, QWidget* parent = nullptr);
    ~BackBlock() override;
};

class HomePageWrapper : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomePageWrapper)

public:
    using PageBuilder = std::function<QWidget*()>;
    HomePageWrapper(PageBuilder builder, bool keep, QWidget* parent = nullptr);

    bool keep() const { return keep_; }
    // The built page; null while it is not built.
    QWidget* page() const { return page_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();

    PageBuilder builder_;
    bool keep_;
    QPointer<QWidget> page_;
};

}  // namespace corvanta::widgets
