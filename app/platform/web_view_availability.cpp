#include "platform/web_view_availability.h"

#include <optional>

#include <QCoreApplication>
#include <QLibrary>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include "base/log.h"

// Qt's own, exported but not in a public header.
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace corvanta::platform {

namespace {
std::function<bool()> webViewLoader;
std::optional<bool> webViewLoaded;
bool forcedUnavailable = false;
}  // namespace

bool isWebViewAvailable()
{
    if (forcedUnavailable)
        return false;
    if (!webViewLoaded) {
        if (!webViewLoader)
            return false;
        webViewLoaded = webViewLoader();
    }
    return *webViewLoaded;
}

void setWebViewLoader(std::function<bool()> load)
{
    webViewLoader = std::move(load);
}

bool loadLibraryEntry(const QString& file, const char* entry)
{
    // Never unloaded: its pages and their types live as long as the process.
    auto* library = new QLibrary(file);
    // Every symbol bound now, so that a library built against other code
    // fails here instead of at its first call.
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library->load()) {
        base::appLog(QStringLiteral("[Web] cannot load ") + file + QStringLiteral(": ") + library->errorString(),
                     base::LogLevel::error);
        delete library;
        return false;
    }
    using Entry = void (*)();
    auto start = reinterpret_cast<Entry>(library->resolve(entry));
    if (!start) {
        base::appLog(QStringLiteral("[Web] ") + file + QStringLiteral(" has no ") + QLatin1String(entry),
                     base::LogLevel::error);
        return false;
    }
    start();
    return true;
}

void makeWebViewShareContext()
{
    if (qt_gl_global_share_context())
        return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    // Kept even when it cannot be made: WebEngine then composites without
    // the GPU, but it needs the context object either way.
    if (!context->create())
        base::appLog(QStringLiteral("[Web] no OpenGL context; the web pages are drawn without the GPU"),
                     base::LogLevel::warning);
    qt_gl_set_global_share_context(context);
}

void setWebViewForcedUnavailable(bool forced)
{
    forcedUnavailable = forced;
}

}  // namespace corvanta::platform
