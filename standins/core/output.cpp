/*
 * Frames lines, cuts them into chunks and writes them in order from a single queue that also
 * carries standard-error text and exits. sendJson(), sendText(), writeStderr() and
 * exitAfterOutput() only build a step and enqueue it; the pump() coroutine takes steps from the
 * front and sleeps between chunks. pumping_ keeps it to one pump at a time, and enqueue() or
 * attach() starts it again once it has stopped. After exiting_ is set, new steps are dropped.
 */
#include "output.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QString>

#include "base/coro.h"
#include "recorder.h"

namespace corvanta::standins {

namespace {

const char* terminator(LineEnding ending)
{
    switch (ending) {
    case LineEnding::crlf:
        return "\r\n";
    case LineEnding::cr:
        return "\r";
    case LineEnding::lf:
        break;
    }
    return "\n";
}

void writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write() may take only part of the bytes, so the loop goes on from done. An interrupted
        // call is retried; any other failure drops the rest.
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

// Byte offset of one cut, or 0 when it does not apply to this line.
qsizetype resolveCut(const QByteArray& line, const Cut& cut)
{
    switch (cut.kind) {
    case Cut::Kind::byteOffset:
        return cut.offset;
    case Cut::Kind::midChar:
        for (qsizetype i = 0; i < line.size(); ++i) {
            // Lead bytes of multi-byte UTF-8 characters start with the bits 11, continuation bytes
            // with 10. For "aé", bytes 61 C3 A9, the match is at index 1 and the cut at 2 splits
            // the é.
            if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0xC0)
                return i + 1;  // just after the lead byte of a multi-byte character
        }
        break;
    case Cut::Kind::beforeLf:
        // With a CRLF ending the cut falls between the two: "{}\r\n" gives 3, so "{}\r" goes out
        // first and "\n" after it.
        if (const qsizetype lf = line.lastIndexOf('\n'); lf > 0)
            return lf;
        break;
    }
    const char* name = cut.kind == Cut::Kind::midChar ? "midChar" : "beforeLf";
    qWarning("tessavoCore: split %s does not apply to this line", name);
    return 0;
}

}  // namespace

QByteArray frameLine(QByteArray text, const Framing& framing, LineEnding defaultEnding, bool isJson)
{
    if (isJson && framing.padTo && text.endsWith('}')) {
        // Blanks inside the object keep the JSON the same while the line
        // reaches the asked length, counted in UTF-16 units as the app counts.
        const qsizetype units = QString::fromUtf8(text).size();
        // The object {"a":1} has 7 units; with padTo 10, three blanks go in before the closing
        // brace. A line already long enough is left alone, and the line ending is not counted.
        if (units < *framing.padTo)
            text.insert(text.size() - 1, QByteArray(*framing.padTo - units, ' '));
    }
    return text + terminator(framing.lineEnding.value_or(defaultEnding));
}

std::vector<QByteArray> cutLine(const QByteArray& line, const std::vector<Cut>& cuts)
{
    std::vector<qsizetype> offsets;
    for (const Cut& cut : cuts) {
        const qsizetype at = resolveCut(line, cut);
        // A cut at 0 or at the end would make an empty chunk, so it is dropped, as is one beyond
        // the line.
        if (at > 0 && at < line.size())
            offsets.push_back(at);
    }
    std::sort(offsets.begin(), offsets.end());
    // unique() removes only neighbouring duplicates, so the sort must come first. Cuts 7, 3, 3 on
    // a 10-byte line become 3, 7 and give chunks of 3, 4 and 3 bytes.
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    std::vector<QByteArray> chunks;
    qsizetype from = 0;
    for (qsizetype at : offsets) {
        chunks.push_back(line.mid(from, at - from));
        from = at;
    }
    chunks.push_back(line.mid(from));
    return chunks;
}

Output::Output(Recorder& recorder, LineEnding defaultEnding) : recorder_(recorder), defaultEnding_(defaultEnding) {}

void Output::attach(QLocalSocket* socket)
{
    socket_ = socket;
    if (!pumping_)
        base::detach(pump(), "output");
}

Output::Step Output::socketStep(std::vector<QByteArray> chunks, Millis gap)
{
    Step step;
    step.chunks = std::move(chunks);
    step.gap = gap;
    return step;
}

void Output::sendJson(const base::Json& line, const Framing& framing)
{
    const QByteArray framed = frameLine(QByteArray::fromStdString(base::dumpJson(line)), framing, defaultEnding_, true);
    enqueue(socketStep(cutLine(framed, framing.split), framing.chunkGap));
}

void Output::sendText(const QByteArray& text, const Framing& framing)
{
    const QByteArray framed = frameLine(text, framing, defaultEnding_, false);
    enqueue(socketStep(cutLine(framed, framing.split), framing.chunkGap));
}

void Output::writeStderr(const QByteArray& text)
{
    Step step;
    step.kind = Step::Kind::stderrText;
    step.chunks = {text};
    enqueue(std::move(step));
}

void Output::exitAfterOutput(const std::string& reason, int code)
{
    Step step;
    step.kind = Step::Kind::exit;
    step.reason = reason;
    step.code = code;
    enqueue(std::move(step));
}

void Output::exitNow(const std::string& reason, int code)
{
    if (exiting_)
        return;
    // Set before the waiting below, so that a nested call returns at once and nothing more is
    // queued.
    exiting_ = true;
    recorder_.exit(reason, code);
    // Each wait lasts at most 2000 ms, and the loop ends at the first one that times out or fails,
    // so a peer that stops reading cannot hold up the exit for good.
    if (socket_ && socket_->state() == QLocalSocket::ConnectedState) {
        // The app must see every reply written before the exit.
        while (socket_->bytesToWrite() > 0 && socket_->waitForBytesWritten(2000)) {
        }
    }
    // This only asks the event loop to end and then returns, so callers must stop by themselves,
    // as pump() does with its break.
    QCoreApplication::exit(code);
}

void Output::enqueue(Step step)
{
    if (exiting_)
        return;
    queue_.push_back(std::move(step));
    if (!pumping_)
        base::detach(pump(), "output");
}

QCoro::Task<> Output::pump()
{
    pumping_ = true;
    while (!queue_.empty() && !exiting_) {
        // A socket step at the front also holds back the standard-error and exit steps behind it,
        // which keeps the order; those kinds need no socket when they come first.
        if (queue_.front().kind == Step::Kind::socket && !socket_)
            break;  // attach() resumes
        // Moved out of the queue so that the coroutine owns the chunks while it sleeps and others
        // add steps.
        Step step = std::move(queue_.front());
        queue_.pop_front();
        if (step.kind == Step::Kind::exit) {
            exitNow(step.reason, step.code);
            break;
        }
        if (step.kind == Step::Kind::stderrText) {
            writeAll(STDERR_FILENO, step.chunks.front());
            continue;
        }
        for (std::size_t i = 0; i < step.chunks.size(); ++i) {
            socket_->write(step.chunks[i]);
            socket_->flush();
            // No pause follows the last chunk, so the next step is written without delay.
            if (i + 1 < step.chunks.size())
                co_await base::sleepFor(step.gap);
        }
    }
    pumping_ = false;
}

}  // namespace corvanta::standins
