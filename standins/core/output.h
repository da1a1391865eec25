#pragma once
// Everything the stand-in writes, in one queue: socket lines (possibly cut
// into chunks with pauses between them), standard-error text and the exit.
// One queue keeps a chunked line whole against lines queued after it, and
// lets an exit wait for the output queued before it.

#include <deque>
#include <string>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "scenario.h"

class QLocalSocket;

namespace corvanta::standins {

class Recorder;

// The bytes of one line: JSON text padded as asked, then the line ending.
QByteArray frameLine(QByteArray text, const Framing& framing, LineEnding defaultEnding, bool isJson);
// The separate writes of a framed line.
std::vector<QByteArray> cutLine(const QByteArray& line, const std::vector<Cut>& cuts);

class Output {
public:
    Output(Recorder& recorder, LineEnding defaultEnding);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Socket steps wait until a socket is attached.
    void attach(QLocalSocket* socket);

    void sendJson(const base::Json& line, const Framing& framing);
    void sendText(const QByteArray& text, const Framing& framing);
    void writeStderr(const QByteArray& text);
    // Exits once everything queued before has been written.
    void exitAfterOutput(const std::string& reason, int code);
    // Exits at once, dropping queued output.
    void exitNow(const std::string& reason, int code);
    bool exiting() const { return exiting_; }

private:
    struct Step {
        enum class Kind { socket, stderrText, exit };
        Kind kind = Kind::socket;
        std::vector<QByteArray> chunks;
        Millis gap{0};
        std::string reason;
        int code = 0;
    };

    static Step socketStep(std::vector<QByteArray> chunks, Millis gap);
    void enqueue(Step step);
    QCoro::Task<> pump();

    Recorder& recorder_;
    LineEnding defaultEnding_;
    QLocalSocket* socket_ = nullptr;
    std::deque<Step> queue_;
    bool pumping_ = false;
    bool exiting_ = false;
};

}  // namespace corvanta::standins
