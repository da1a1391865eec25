#pragma once
// Debug lines of the chat pages: the pages' console output and failures,
// through this category only, never the application log (a chat page's
// console may carry what the user typed).
//
//   qCDebug(chatLog).noquote() << QStringLiteral("Salesmartly Console: ") + message;

#include <QLoggingCategory>

namespace corvanta::commerce {

Q_DECLARE_LOGGING_CATEGORY(chatLog)

}  // namespace corvanta::commerce
