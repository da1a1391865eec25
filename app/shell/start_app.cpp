#include "shell/start_app.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>

#include "shell/app_log_sink.h"
#include "shell/host_method_channel.h"

namespace corvanta::shell {

namespace {
constexpr QSize minimumWindowSize{380, 400};
constexpr QSize initialWindowSize{680, 580};

// Until the exit sequence exists, closing the window ends the application.
class CloseToQuit final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            QCoreApplication::quit();
        return QObject::eventFilter(watched, event);
    }
};

// Until the exit sequence exists, a quit request the host forwards ends the
// application. It must not call quit(): the host turns that into another request.
void endOnShouldTerminate()
{
    base::HostBridge* bridge = hostBridge();
    if (!bridge)
        return;
    static auto* windowExt = new HostMethodChannel(*bridge, QStringLiteral("window_ext"));
    windowExt->setMethodCallHandler([](const base::MethodCall& call) {
        if (call.method == QLatin1String("shouldTerminate"))
            QCoreApplication::exit(0);
        return base::MethodReply::success();
    });
}
}  // namespace

void startApplication(QMainWindow* window)
{
    installAppLogPrefix();
    window->setWindowTitle(QStringLiteral("Corvanta"));
    window->setMinimumSize(minimumWindowSize);
    window->resize(initialWindowSize);

    // Stands in for the root view until the pages exist.
    auto* page = new QLabel(QStringLiteral("Corvanta"), window);
    page->setAlignment(Qt::AlignCenter);
    QFont font = page->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    page->setFont(font);
    window->setCentralWidget(page);
    window->installEventFilter(new CloseToQuit(window));
    endOnShouldTerminate();
    window->show();
}

}  // namespace corvanta::shell
