#pragma once
// The image element of the panel-text renderers, in place of Qt's own (which
// reads local files by itself). Every picture comes through the network
// image loader. The notice renderer shows a width-filling bordered picture,
// a progress ring while loading and a failure box; the others a loaded
// picture and nothing otherwise.

#include <functional>
#include <map>
#include <memory>

#include <QObject>
#include <QTextObjectInterface>

#include "base/scheduler.h"

class QWidget;

namespace corvanta::widgets {
class RemoteImage;
}

namespace corvanta::commerce {

class PanelImageHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    // view: where the theme comes from and what repaints; notice: the
    // notice element with its ring and failure box.
    PanelImageHandler(QWidget* view, bool notice, std::function<void()> onChange);
    ~PanelImageHandler() override;

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

    int loadingCount() const;
    // The state of the picture at src, when the document asked for it.
    const widgets::RemoteImage* imageAt(const QString& src) const;

private:
    widgets::RemoteImage* imageFor(const QString& src, double width);
    void watchSpin();

    QWidget* view_;
    bool notice_;
    std::function<void()> onChange_;
    std::map<QString, std::shared_ptr<widgets::RemoteImage>> images_;
    base::TimerHandle spin_;
};

}  // namespace corvanta::commerce

namespace corvanta::commerce {
// The failure box's text: "图片加载失败", then ": " and alt when alt is not empty.
QString imageFailureText(const QString& alt);
}  // namespace corvanta::commerce
