#pragma once
// The host's implementation of the bridge to the application library: the
// host's channel handlers, the library's handlers, and the way to call them.

#include <functional>

#include <QHash>
#include <QString>

#include "base/host_bridge.h"
#include "base/method_codec.h"

namespace corvanta::host {

class HostBridgeImpl final : public base::HostBridge {
public:
    using MethodHandler = std::function<base::MethodReply(const base::MethodCall& call)>;

    explicit HostBridgeImpl(QString reopenSocketPath);

    // Answers the library's calls on channel (on the main thread, before send returns).
    void setHostMethodHandler(const QString& channel, MethodHandler handler);

    bool hasLibraryHandler(const QString& channel) const;
    // Sends call to the library's handler of channel and drops the reply;
    // false, with nothing sent, when the library has none.
    bool invokeLibraryMethod(const QString& channel, const base::MethodCall& call);

    void send(const QString& channel, const QByteArray& message, ReplyHandler reply) override;
    void setMessageHandler(const QString& channel, MessageHandler handler) override;
    void requestReopen(std::function<void(bool delivered)> done) override;
    void setForcedExitChild(qint64 pid) override;

private:
    QHash<QString, MethodHandler> hostHandlers_;
    QHash<QString, MessageHandler> libraryHandlers_;
    QString reopenSocketPath_;
};

}  // namespace corvanta::host
