/*
 * Opens a chat web view in a real window over a local panel server, drives it with scripts and
 * mouse clicks, and collects what it logs. open() builds the window and hooks into the creation of
 * each web view, so the handler, the state changes and the load are set up anew on a reload. The
 * other helpers work on the layers it returns and run the event loop until an answer or the time
 * limit. The order is open(), then loaded(), then scripts and clicks, because those need a web
 * view and there is none after a load error.
 */
#pragma once
// The chat frame over the stand-in panel's chat widget page: a chat web
// view with its load layers, the "selectFile" handler and an interceptor,
// script runs and real mouse clicks, and the lines of the chat and web
// logging categories.

#include <memory>
#include <mutex>

#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include "commerce/chat/chat_file_upload.h"
#include "commerce/chat/chat_page_shell.h"
#include "commerce/chat/chat_web_view.h"
#include "demo_panel.h"
#include "platform/web_bridge.h"
#include "platform/web_view.h"
#include "support/run_task.h"
#include "web_test_support.h"
#include "widgets/animation_controller.h"
#include "widgets/theme_scope.h"

namespace corvanta::commerce::test {

// Lines of the "corvanta.chat" and "corvanta.web" categories while it lives.
class CategoryCapture {
public:
    CategoryCapture()
    {
        current() = this;
        // Qt takes a plain function pointer here, so the lambda can capture nothing and finds its
        // object through current(). The category may be null and is then treated as empty.
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            const QByteArray category(context.category ? context.category : "");
            if (current() && (category == "corvanta.chat" || category == "corvanta.web"))
                current()->lines.push_back(text);
        });
    }
    ~CategoryCapture()
    {
        // The old handler goes back in before the pointer is cleared, so new messages no longer
        // come here once the object is on its way out.
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    CategoryCapture(const CategoryCapture&) = delete;
    CategoryCapture& operator=(const CategoryCapture&) = delete;

    bool has(const QString& part) const
    {
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(part); });
    }
    qsizetype count(const QString& part) const
    {
        return std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(part); });
    }

    std::vector<QString> lines;

private:
    // The one pointer shared by all captures. Only one capture may live at a time, since a second
    // would take over the lines of the first and clear the pointer when it ends.
    static CategoryCapture*& current()
    {
        static CategoryCapture* c = nullptr;
        return c;
    }
    QtMessageHandler previous_;
};

// The panel and the window of one chat view; ChatFixture for tests of their own.
class ChatHarness {
public:
    // The layers in a window of size, loading url in a chat view for the
    // panel's origin with the interceptor (none, "crisp", "salesmartly").
    ChatLoadLayers* open(const QString& url, const QString& interceptor = QString(), QSize size = {680, 580},
                         core::ThemeMode mode = core::ThemeMode::light)
    {
        // Destroys the window of an earlier open() together with its layers, so pointers returned
        // by that call must not be used any more.
        host = std::make_unique<QWidget>();
        auto* scope = new widgets::ThemeScope(host.get());
        scope->setMode(mode);
        ChatWebViewOptions options;
        // The allowed origin is the panel's, whatever address is opened. This is how a test gets a
        // foreign page: it passes the address of another server.
        options.origin = QUrl(panel.base());
        options.consolePrefix = QStringLiteral("Test Console: ");
        options.userAgent = userAgent;
        options.consoleWithLevel = consoleWithLevel;
        if (interceptor == QLatin1String("crisp"))
            options.documentStartScripts.emplace_back(QStringLiteral("upload"), crispUploadInterceptorScript());
        else if (interceptor == QLatin1String("salesmartly"))
            options.documentStartScripts.emplace_back(QStringLiteral("upload"), salesmartlyUploadInterceptorScript());
        // The factory keeps its own copy of the options, because it runs again for each reload,
        // long after open() has returned.
        auto* layers = new ChatLoadLayers([options](QWidget* parent) { return createChatWebView(options, parent); },
                                          host.get());
        const bool salesmartly = interceptor == QLatin1String("salesmartly");
        // Connected before start() below, which creates the first web view; a later connection
        // would miss that view and nothing would be loaded.
        QObject::connect(layers, &ChatLoadLayers::webViewCreated, layers, [layers, url, salesmartly](platform::WebView* v) {
            v->bridge()->registerHandler(QStringLiteral("selectFile"), [salesmartly](base::Json) {
                return salesmartly ? pickSalesmartlyFile() : pickChatFile();
            });
            QObject::connect(v, &platform::WebView::loadFinished, layers,
                             [layers] { layers->setState(ChatLoadingState::loaded); });
            QObject::connect(v, &platform::WebView::loadFailed, layers, [layers](const platform::WebLoadError& e) {
                layers->handleLoadError(chatLoadErrorText(e));
            });
            // The load comes last, when the handler and both connections are in place, so neither
            // an early call from the page nor a quick failure is lost.
            v->load(QUrl(url));
        });
        auto* column = new QVBoxLayout(host.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new ChatPageShell(layers));
        host->resize(size);
        host->show();
        // The window has to be on show before the load, since a hidden page gets no animation
        // frames and loaded() waits for them.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        layers->start();
        return layers;
    }

    // Loaded and painted (a mouse click before the first frame may be
    // lost), or failed.
    static bool loaded(ChatLoadLayers* layers)
    {
        // An error settles the wait as well, so a caller that needs a loaded page must check the
        // state itself.
        const bool settled = corvanta::test::processEventsUntil(
            [layers] { return layers->state() == ChatLoadingState::loaded || layers->state() == ChatLoadingState::error; },
            webBound);
        if (settled && layers->webView()) {
            // The first callback runs just before a frame is drawn and the second before the one
            // after it, so by then one frame has been painted. The mark is cleared first, or an
            // earlier call's true would end the wait at once.
            js(layers, QStringLiteral("window.painted = undefined; requestAnimationFrame(function () {"
                                      " requestAnimationFrame(function () { window.painted = true; }); }); true"));
            jsUntil(layers, QStringLiteral("window.painted"));
        }
        return settled;
    }

    static QVariant js(ChatLoadLayers* layers, const QString& script)
    {
        // Needs a web view, so it must not be called in the error state. It runs the event loop
        // until the result is there or the time is up.
        return corvanta::test::runTask(layers->webView()->runJavaScript(script), webBound);
    }

    static QVariant jsUntil(ChatLoadLayers* layers, const QString& script)
    {
        QVariant value;
        corvanta::test::processEventsUntil(
            [&] {
                // An invalid value, a null or the text "undefined" means "not yet", and the script
                // is run again. It may therefore run many times and should only read. When the
                // time is up the last value is returned, so callers still have to check it.
                value = js(layers, script);
                return value.isValid() && !value.isNull() && value.toString() != QLatin1String("undefined");
            },
            webBound);
        return value;
    }

    static void click(ChatLoadLayers* layers, const QString& id)
    {
        // Gives the middle of the element relative to the visible page. The point is used as a
        // widget position below, which fits as long as the page is not zoomed.
        const QVariantList box = js(layers, QStringLiteral("(function(){var r=document.getElementById('%1')"
                                                           ".getBoundingClientRect();return [r.left+r.width/2,"
                                                           "r.top+r.height/2];})()")
                                                .arg(id))
                                     .toList();
        // An ASSERT leaves only this function: the failure is recorded, but the calling test goes
        // on.
        ASSERT_EQ(box.size(), 2) << id.toStdString();
        // The web engine view hands its input to an inner child widget, which is its focus proxy.
        // A click sent to the view itself would not reach the page.
        QWidget* target = layers->webView()->view()->focusProxy();
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(qRound(box[0].toDouble()), qRound(box[1].toDouble())));
    }

    QString widgetUrl(const QString& query = {}) const { return panel.url(QStringLiteral("/chat/widget") + query); }

    // Declared before the window and so destroyed after it, which keeps the server up as long as a
    // page may still talk to it.
    standins::DemoPanel panel;
    std::unique_ptr<QWidget> host;
    QString userAgent;
    bool consoleWithLevel = false;
};

class ChatFixture : public ::testing::Test, public ChatHarness {
protected:
    // Animations jump to their end so that no test has to wait for one. The setting is static, so
    // TearDown() has to take it back for other tests.
    void SetUp() override { widgets::AnimationController::setJumpToEnd(true); }
    void TearDown() override
    {
        // The window goes while the panel is still running, and the events left over from it are
        // handled before the next test.
        host.reset();
        QCoreApplication::processEvents();
        widgets::AnimationController::setJumpToEnd(false);
    }
};

}  // namespace corvanta::commerce::test
