#pragma once
// Marks a pre-release build: a "PRE" corner banner at the top-end corner
// over its child while the global state's pre-release flag is on. initApp
// turns it off before the UI starts, so a release shows the child alone.

#include <QWidget>

namespace corvanta::shell {

class PreReleaseBanner final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreReleaseBanner)
public:
    explicit PreReleaseBanner(QWidget* child, QWidget* parent = nullptr);

    bool showsBanner() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* child_;
    QWidget* banner_ = nullptr;
};

}  // namespace corvanta::shell
