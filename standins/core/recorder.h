#pragma once
// Appends what the stand-in saw to the file named by TESSAVO_RECORD, one JSON
// object a line, so tests can check what reached the core. Every line carries
// the process id: cores started one after another share one file.

#include <string>

#include <QString>

#include "base/json.h"

namespace corvanta::standins {

class Recorder {
public:
    // An empty path records nothing.
    explicit Recorder(const QString& path);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void start(const QStringList& arguments);
    void connected(const QString& socketPath);
    // request: the received object, keys and values as they came.
    void request(const base::Json& request);
    // A line that is not a request object (not JSON, no method or id).
    void invalid(const QByteArray& line);
    void signal(const std::string& name, bool ignored);
    // The mixed listener bound port (also a port the OS picked for port 0).
    void listening(int port);
    // A second connection to the app's socket: "connected" or "closed".
    void extraConnection(const std::string& state);
    void exit(const std::string& reason, int code);

private:
    void write(const base::Json& line);

    int fd_ = -1;
};

}  // namespace corvanta::standins
