/*
 * Lets the user pick one file and packs its content into a JSON reply for the chat page.
 * pickFileForChat does the event-loop part: it takes the one-picker flag, waits for the picker,
 * collects the translated texts and passes path and texts to readChatFile on a worker. What the
 * worker throws comes back through the await and turns into the error reply, so callers get an
 * answer rather than an exception. The two page handlers differ only in their debug prefix.
 */
#include "commerce/chat/chat_file_upload.h"

#include <stdexcept>

#include <QFile>
#include <QFileInfo>

#include "base/worker.h"
#include "commerce/chat/chat_log.h"
#include "l10n/localized_messages.h"
#include "platform/file_picker.h"

namespace corvanta::commerce {

namespace {

// A resource that cannot be opened gives an empty script, with no error raised.
QString resourceText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

std::runtime_error failure(const QString& text)
{
    return std::runtime_error(text.toStdString());
}

// The refusals in the user's language, taken on the event loop: the
// catalogue is not read from a worker.
struct ChatFileTexts {
    QString tooLarge = l10n::LocalizedMessages().chatFileTooLarge();
    // The placeholder is passed as its own value, so "%1" survives in the text until readChatFile
    // fills in the file name.
    QString notFound = l10n::LocalizedMessages().chatFileNotFound(QStringLiteral("%1"));
    QString notRegular = l10n::LocalizedMessages().chatFileNotRegular(QStringLiteral("%1"));
    QString unreadable = l10n::LocalizedMessages().chatFileUnreadable(QStringLiteral("%1"), QStringLiteral("%2"));
};

// Runs on a worker: only a regular file (a FIFO would block the read), no
// more than the cap, read whole.
base::Json readChatFile(const QString& path, const ChatFileTexts& texts)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!info.exists())
        throw failure(texts.notFound.arg(name));
    if (!info.isFile())
        throw failure(texts.notRegular.arg(name));
    // Checked before opening, so a file over the cap is not read at all; one of exactly 20971520
    // bytes passes.
    if (info.size() > maxChatFileBytes)
        throw failure(texts.tooLarge);
    QFile file(path);
    // Both values go into one arg call, which replaces them in a single pass: a file name
    // containing "%2" is not filled in again.
    if (!file.open(QIODevice::ReadOnly))
        throw failure(texts.unreadable.arg(name, file.errorString()));
    // One byte past the cap tells a file that grew since.
    const QByteArray bytes = file.read(maxChatFileBytes + 1);
    // A failed read may just return fewer bytes, so the error state has to be asked for, or a
    // cut-off file would be sent as complete.
    if (file.error() != QFileDevice::NoError)
        throw failure(texts.unreadable.arg(name, file.errorString()));
    if (bytes.size() > maxChatFileBytes)
        throw failure(texts.tooLarge);
    base::Json reply = base::Json::object();
    reply["success"] = true;
    reply["fileName"] = name.toStdString();
    // Base64 makes four characters of three bytes, so a file at the cap becomes 27962028
    // characters.
    const QByteArray encoded = bytes.toBase64();
    reply["fileData"] = std::string(encoded.constData(), std::size_t(encoded.size()));
    reply["mimeType"] = chatFileMediaType(name).toStdString();
    // The size of the raw content, not of the encoded text.
    reply["fileSize"] = bytes.size();
    return reply;
}

}  // namespace

const QStringList& allowedChatFileExtensions()
{
    // Keep in step with chatFileMediaType: an extension added only here would be sent as
    // "application/octet-stream".
    static const QStringList extensions{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("bmp"),
                                        QStringLiteral("pdf")};
    return extensions;
}

QString chatFileMediaType(const QString& fileName)
{
    // "scan.old.PDF" gives "pdf" and so "application/pdf"; "scan." gives an empty extension and
    // falls through to the general type.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    if (extension == QLatin1String("bmp"))
        return QStringLiteral("image/bmp");
    if (extension == QLatin1String("pdf"))
        return QStringLiteral("application/pdf");
    return QStringLiteral("application/octet-stream");
}

QCoro::Task<base::Json> pickFileForChat(QString debugPrefix)
{
    // One picker at a time, whatever a page asks: a second call while one
    // is open gets no file.
    static bool pickerOpen = false;
    if (pickerOpen)
        co_return base::Json{{"success", false}};
    pickerOpen = true;
    // Clears the flag on every way out, exceptions included. It lives until the coroutine ends, so
    // a second call is also refused while the picked file is still being read. The plain bool
    // relies on calls coming from one thread.
    struct Closing {
        ~Closing() { pickerOpen = false; }
    } closing;
    std::string error;
    try {
        auto picking = platform::filePicker().openFile({.initialDirectory = {}, .extensions = allowedChatFileExtensions()});
        const std::optional<QString> path = co_await picking;
        // A cancel carries no "error", which lets the page tell it from a failure.
        if (!path || path->isEmpty())
            co_return base::Json{{"success", false}};
        // Only the file the user picked is read; the page's arguments are
        // never looked at.
        const ChatFileTexts texts;
        // Path and texts are copied into the job, so the worker does not reach into the
        // coroutine's frame.
        auto read = [p = *path, texts] { return readChatFile(p, texts); };
        auto reading = base::runOnWorker(std::move(read));
        base::Json reply = co_await reading;
        co_return reply;
    } catch (const std::exception& e) {
        error = e.what();
    }
    qCDebug(chatLog).noquote() << debugPrefix + QString::fromStdString(error);
    co_return base::Json{{"success", false}, {"error", error}};
}

QCoro::Task<base::Json> pickChatFile()
{
    return pickFileForChat(QStringLiteral("文件选择错误: "));
}

QCoro::Task<base::Json> pickSalesmartlyFile()
{
    return pickFileForChat(QStringLiteral("Salesmartly 文件选择错误: "));
}

QString crispUploadInterceptorScript()
{
    return resourceText(QStringLiteral(":/app/commerce/chat/chat_upload_crisp.js"));
}

QString salesmartlyUploadInterceptorScript()
{
    return resourceText(QStringLiteral(":/app/commerce/chat/chat_upload_salesmartly.js"));
}

}  // namespace corvanta::commerce
