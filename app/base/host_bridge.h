#pragma once
// The process boundary between the host executable and the application
// library. Only encoded channel messages (see method_codec.h) cross it, both
// ways, plus the two services that only the host can give. The host owns the
// object and implements it; the library only calls through this interface,
// so neither side depends on the other's copy of any code.

#include <functional>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace corvanta::base {

class HostBridge {
public:
    using ReplyHandler = std::function<void(const QByteArray& reply)>;
    using MessageHandler = std::function<void(const QByteArray& message, ReplyHandler reply)>;

    // A message from the library to the host's handler of channel. reply is
    // called once, on the main thread (possibly before send returns); an
    // empty reply means that nothing handles the method.
    virtual void send(const QString& channel, const QByteArray& message, ReplyHandler reply) = 0;

    // The library's handler for messages the host sends on channel; an empty
    // handler removes it.
    virtual void setMessageHandler(const QString& channel, MessageHandler handler) = 0;

    // From a second instance: asks the running one to show its window.
    // done(true) once that instance took the request, done(false) when none
    // answered within a second; done is called once, never before this returns.
    virtual void requestReopen(std::function<void(bool delivered)> done) = 0;

    // The child process (the core) that the host kills when it has to end a
    // process the library no longer ends itself; 0 for none.
    virtual void setForcedExitChild(qint64 pid) = 0;

protected:
    ~HostBridge() = default;
};

}  // namespace corvanta::base
