/*
 * Builds one JSON object per observed event and appends it as a line to a file descriptor held for
 * the object's lifetime. The public methods differ only in the object they build; write() adds the
 * process id and does the output. Without an open descriptor, write() returns at once, so callers
 * need no check of their own.
 */
#include "recorder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>

namespace corvanta::standins {

using base::Json;

Recorder::Recorder(const QString& path)
{
    if (path.isEmpty())
        return;
    // Mode 0600 applies only when this call creates the file, and O_CLOEXEC closes the descriptor
    // if the process executes another program.
    fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // A failed open is only warned about: fd_ stays negative and the process runs on without a
    // record.
    if (fd_ < 0)
        qWarning("tessavoCore: cannot open the record file: %s", std::strerror(errno));
}

Recorder::~Recorder()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void Recorder::start(const QStringList& arguments)
{
    Json args = Json::array();
    for (const QString& a : arguments)
        args.push_back(a.toStdString());
    write({{"type", "start"}, {"args", std::move(args)}});
}

void Recorder::connected(const QString& socketPath)
{
    write({{"type", "connect"}, {"socket", socketPath.toStdString()}});
}

// The received object is nested under its own key, so its fields cannot overwrite type or pid.
void Recorder::request(const Json& request)
{
    write({{"type", "request"}, {"request", request}});
}

void Recorder::invalid(const QByteArray& line)
{
    write({{"type", "invalid"}, {"text", line.toStdString()}});
}

void Recorder::signal(const std::string& name, bool ignored)
{
    write({{"type", "signal"}, {"signal", name}, {"ignored", ignored}});
}

void Recorder::listening(int port)
{
    write({{"type", "listen"}, {"port", port}});
}

void Recorder::extraConnection(const std::string& state)
{
    write({{"type", "extraConnection"}, {"state", state}});
}

void Recorder::exit(const std::string& reason, int code)
{
    write({{"type", "exit"}, {"reason", reason}, {"code", code}});
}

void Recorder::write(const Json& line)
{
    if (fd_ < 0)
        return;
    Json withPid = {{"pid", static_cast<long long>(::getpid())}};
    withPid.update(line);
    // One write per line: O_APPEND keeps lines of several processes whole.
    const std::string text = base::dumpJson(withPid) + "\n";
    std::size_t done = 0;
    // A short write continues from done and an interrupted one is retried. Other failures drop the
    // rest of the line without a report.
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace corvanta::standins
