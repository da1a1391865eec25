#pragma once
// Native handlers for the page of one web view, over a QWebChannel in the
// page's own world. A script at document start (main frame only) gives the
// page window.appBridge.callHandler(name, ...args), a Promise of the
// handler's answer. Channel methods cannot answer a call themselves, so each
// call carries an id and the answer comes back later as signals that
// resolve it (a large answer in several parts, one per event-loop turn).
// Handlers answer only a committed document of the origin given at creation
// (not the one a load under way will bring): any other origin gets null
// (logged once per origin). Sub-frames get no bridge.
//
//   web->bridge()->registerHandler("selectFile", [](base::Json args) -> QCoro::Task<base::Json> { ... });

#include <functional>
#include <map>
#include <set>

#include <QObject>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include "base/json.h"

class QWebChannel;

namespace corvanta::platform {

class WebView;

class WebBridge : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebBridge)

public:
    // The call's arguments as a JSON array; the answer becomes the value the
    // page's promise resolves with.
    using Handler = std::function<QCoro::Task<base::Json>(base::Json args)>;

    // Made by the view for its bridge origin; lives as long as the view.
    WebBridge(WebView* view, QUrl origin);
    ~WebBridge() override;

    void registerHandler(const QString& name, Handler handler);
    void removeHandler(const QString& name);
    bool hasHandler(const QString& name) const { return handlers_.contains(name); }
    const QUrl& origin() const { return origin_; }

    // Whether url is of the origin (scheme, host and port).
    static bool sameOrigin(const QUrl& a, const QUrl& b);
    // The page-side shim put in at document start.
    static QString shimScript();
    // The largest part of an answer sent in one signal, in UTF-16 units.
    static constexpr qsizetype answerChunk = 256 * 1024;

private:
    class Host;
    void dispatch(int id, const QString& name, const QString& args);
    QCoro::Task<> run(int id, Handler handler, base::Json args);
    void send(int id, QString text, qsizetype from);

    WebView* view_;
    QUrl origin_;
    Host* host_;
    QWebChannel* channel_;
    std::map<QString, Handler> handlers_;
    std::set<QString> refusedOrigins_;
    // A new main-frame document drops the answers for the one before.
    int document_ = 0;
};

}  // namespace corvanta::platform
