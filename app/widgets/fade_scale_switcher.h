#pragma once
// Shows one child; given a child under another key, it swaps to it with a
// fade and scale: the new child grows in as FadeScaleInTransition draws it,
// the old one fades out and is deleted when the swap ends. The same key keeps
// the current child (a switch never rebuilds a child's state).
//
//   switcher->setChild("loading", new CircularProgress);
//   switcher->setChild("list", list);

#include <QPointer>
#include <QString>
#include <QWidget>

namespace corvanta::widgets {

class AnimationController;
class FadeScaleInTransition;

class FadeScaleSwitcher : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FadeScaleSwitcher)

public:
    explicit FadeScaleSwitcher(QWidget* parent = nullptr);

    // Takes child over. A child for the current key is deleted unused.
    void setChild(const QString& key, QWidget* child);
    QString key() const { return key_; }
    QWidget* child() const;
    AnimationController* controller() const { return controller_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onValue(double t);

    QString key_;
    QPointer<FadeScaleInTransition> current_, previous_;
    AnimationController* controller_;
};

}  // namespace corvanta::widgets
