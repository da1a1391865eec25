// The chat web view against the stand-in chat widget: the first chat page
// to loaded (WebEngine starting with it; nothing of it runs before), a
// later one, and the longest event-loop stall while a 20 MB file is picked,
// read and sent into the page's file input (the stand-in's upload, which
// runs on this thread, left out). Run as root with
// QTWEBENGINE_DISABLE_SANDBOX=1.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>

#include "base/log.h"
#include "commerce/chat/chat_file_upload.h"
#include "commerce/chat/chat_web_view.h"
#include "commerce/web_pages.h"
#include "demo_panel.h"
#include "event_loop.h"
#include "platform/web_bridge.h"
#include "support/fake_file_picker.h"

namespace corvanta::bench {
namespace {

using commerce::ChatLoadLayers;

struct ChatWindow {
    explicit ChatWindow(standins::DemoPanel& panel, const QString& url)
    {
        commerce::ChatWebViewOptions options;
        options.origin = QUrl(panel.base());
        options.documentStartScripts.emplace_back(QStringLiteral("upload"), commerce::crispUploadInterceptorScript());
        layers = new ChatLoadLayers([options](QWidget* p) { return commerce::createChatWebView(options, p); }, &host);
        QObject::connect(layers, &ChatLoadLayers::webViewCreated, layers, [this, url](platform::WebView* v) {
            v->bridge()->registerHandler(QStringLiteral("selectFile"), [](base::Json) { return commerce::pickChatFile(); });
            QObject::connect(v, &platform::WebView::loadFinished, layers,
                             [this] { layers->setState(commerce::ChatLoadingState::loaded); });
            v->load(QUrl(url));
        });
        host.resize(680, 580);
        layers->resize(680, 580);
        host.show();
        layers->start();
    }
    bool waitLoaded()
    {
        QElapsedTimer t;
        t.start();
        while (layers->state() != commerce::ChatLoadingState::loaded && t.elapsed() < 30000)
            runLoopFor(1);
        return layers->state() == commerce::ChatLoadingState::loaded;
    }
    QWidget host;
    ChatLoadLayers* layers;
};

void firstAndLaterPage(benchmark::State& state)
{
    standins::DemoPanel panel;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        ChatWindow w(panel, panel.url(QStringLiteral("/chat/widget")));
        if (!w.waitLoaded())
            state.SkipWithError("not loaded");
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
// The first iteration starts the engine: its time alone is the first page.
BENCHMARK(firstAndLaterPage)->Name("chat/first_page_loaded")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(firstAndLaterPage)->Name("chat/later_page_loaded")->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void uploadStall(benchmark::State& state)
{
    standins::DemoPanel panel;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scan.pdf"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(20 * 1024 * 1024, 'z'));
    }
    test::FakeFilePicker picker;
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        panel.state().chatUploads.clear();
        picker.answers.push_back(path);
        ChatWindow w(panel, panel.url(QStringLiteral("/chat/widget?upload=off")));
        w.waitLoaded();
        runLoopFor(50);
        state.ResumeTiming();
        StallMeter meter;
        meter.start();
        const bool idle = state.range(0) == 0;
        auto click = w.layers->webView()->runJavaScript(
            idle ? QStringLiteral("true") : QStringLiteral("document.getElementById('attach').click(); true"));
        await(std::move(click));
        QElapsedTimer t;
        t.start();
        int size = 0;
        while (size == 0 && t.elapsed() < (idle ? 700 : 60000)) {
            runLoopFor(5);
            auto probe = w.layers->webView()->runJavaScript(
                QStringLiteral("answers.changes ? document.getElementById('file').files[0].size : 0"));
            size = await(std::move(probe)).toInt();
        }
        meter.stop();
        worst = std::max(worst, meter.maxStallMs());
        if (!idle && size != 20 * 1024 * 1024)
            state.SkipWithError("the file did not arrive whole");
    }
    state.counters["max_stall_ms"] = worst;
}
// Arg 0: the same loop with no file, for the stalls of the page's own work.
BENCHMARK(uploadStall)->Name("chat/upload_20mb")->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvanta::bench

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    corvanta::base::setConsoleLogging(false);
    corvanta::commerce::registerWebPages(QStringLiteral(CORVANTA_WEB_LIBRARY));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
