#pragma once
// Where an error was raised. The project's own errors take the trace in their
// constructor (TracedError); for any other exception the catcher takes its
// own, which is the nearest place that still knows something.
//
//   try { ... } catch (...) {
//       CaughtError e = describeCaught(std::current_exception());   // type, message, trace
//   }

#include <exception>
#include <stdexcept>
#include <vector>

#include <QString>

namespace corvanta::base {

// The return addresses of the calling thread's stack, newest first, without
// the frames of this function and skip more. Cheap: names are looked up only
// by formatStackTrace.
std::vector<void*> captureStackTrace(int skip = 0);

// One line per frame: "#0 namespace::function(args) (library+0x1f)",
// names demangled where the binary exports them.
QString formatStackTrace(const std::vector<void*>& frames);

class TracedError : public std::runtime_error {
public:
    explicit TracedError(const std::string& message);
    explicit TracedError(const char* message);

    const std::vector<void*>& frames() const { return frames_; }

private:
    std::vector<void*> frames_;
};

struct CaughtError {
    QString type;     // the exception's dynamic type, demangled
    QString message;  // what()
    QString stackTrace;
};

// Call from inside the catch block: an error without its own trace gets the
// catcher's.
CaughtError describeCaught(const std::exception_ptr& error);

// The error's what() (UTF-8), "unknown error" for anything thrown that is not
// a std::exception.
QString whatOf(const std::exception_ptr& error);

}  // namespace corvanta::base
