#pragma once
// The records behind CoreService, for the files that implement it
// (core_service*.cpp): the core's one connection, each core process it
// started, and a request line waiting behind one still being built.
// Include core_service.h for the service itself.

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "base/coro.h"
#include "base/scheduler.h"
#include "core/core_line_reader.h"
#include "core/core_service.h"

class QLocalSocket;
class QProcess;

namespace corvanta::core {

struct CoreService::Connection {
    QLocalSocket* socket = nullptr;
    CoreLineReader reader;
    bool done = false;  // its input has ended
    int decoding = 0;   // its lines still being decoded on a worker
    // Requests left open when it ended; they complete with no answer once
    // the lines it delivered are decoded.
    std::vector<base::Completion<std::optional<ReplyData>>> orphaned;
};

struct CoreService::CoreProcess {
    QProcess* process = nullptr;  // null once it has exited
    qint64 pid = 0;
    bool accepted = false;  // its one connection has been taken
    base::Completion<std::optional<QString>> connected;  // nullopt once connected, else why not
    base::Completion<bool> exited;
    base::TimerHandle killTimer;
};

struct CoreService::OutgoingLine {
    base::Completion<ConnectionPtr> connection;  // as it was when the request was made
    std::optional<QByteArray> line;              // none when building it failed
    bool ready = false;
};

}  // namespace corvanta::core
