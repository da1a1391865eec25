#pragma once
// What a panel operation raises when its request failed: the server's own
// explanation when it sent one, else the operation's failure text with a
// short detail behind it.
//
//   try { ... } catch (...) {
//       std::rethrow_exception(formatApiError(std::current_exception(), messages.getOrderDataFailed()));
//   }

#include <exception>

#include <QString>

#include "base/json.h"
#include "shell/text_error.h"

namespace corvanta::shell {

// The "message" entry of a server's answer, raised as it came (a number stays
// a number); its text is the entry's text form.
class ServerMessageError : public TextError {
public:
    explicit ServerMessageError(base::Json value);
    const base::Json& value() const { return value_; }

private:
    base::Json value_;
};

// The text form of a JSON value as a message shows it: a string as it is,
// anything else as compact JSON (levels past the depth cap as "...").
QString jsonTextForm(const base::Json& value);

// For an HttpError: the answer's non-blank "message" (ServerMessageError),
// else TextError(fallback + ": " + the error's non-blank message), else
// TextError(fallback + ": " + networkRequestFailed). A TextError, a logic
// error or a value that is no exception becomes TextError(fallback + ": " +
// its text); any other exception is returned unchanged.
std::exception_ptr formatApiError(std::exception_ptr error, const QString& fallback);

}  // namespace corvanta::shell
