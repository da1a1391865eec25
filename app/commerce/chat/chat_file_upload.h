#pragma once
// The native side of the chat pages' file upload: the "selectFile" handler
// opens the system picker for one file, reads it on a worker and answers
// with its content in base64. The page's interceptor (chat_upload_*.js)
// turns the answer into a file of the page's own file input.
//
//   bridge->registerHandler(QStringLiteral("selectFile"), [](base::Json) { return pickChatFile(); });

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "base/json.h"

namespace corvanta::commerce {

// Larger files are refused unread: the whole file travels as one base64
// text through the page.
inline constexpr qint64 maxChatFileBytes = 20 * 1024 * 1024;

// "jpg", "jpeg", "png", "gif", "webp", "bmp", "pdf", in this order.
const QStringList& allowedChatFileExtensions();
// The media type for the part of name after its last "." (the whole name
// without one), compared in lower case; "application/octet-stream" else.
QString chatFileMediaType(const QString& fileName);

// The reply: {"success": true, "fileName", "fileData", "mimeType",
// "fileSize"}; {"success": false} on cancel; {"success": false, "error"}
// on a failure, with the debug line of prefix and the error text. While a
// picker is open another call answers {"success": false} at once.
QCoro::Task<base::Json> pickFileForChat(QString debugPrefix);
// The Crisp page's handler ("文件选择错误: ").
QCoro::Task<base::Json> pickChatFile();
// The Salesmartly page's handler ("Salesmartly 文件选择错误: ").
QCoro::Task<base::Json> pickSalesmartlyFile();

// The page-side interceptors, as resource texts.
QString crispUploadInterceptorScript();
QString salesmartlyUploadInterceptorScript();

}  // namespace corvanta::commerce
