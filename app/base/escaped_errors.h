#pragma once
// Where the errors that escape detached tasks (detach() in coro.h) go. By
// default each becomes one error line; a reporter installed here gets them
// instead, inside the catch, so it can still take a trace.
//
//   setEscapedErrorReporter([](const std::string& label, const std::exception_ptr& e) { ... });

#include <exception>
#include <functional>
#include <string>

namespace corvanta::base {

using EscapedErrorReporter = std::function<void(const std::string& label, const std::exception_ptr& error)>;
// None restores the plain line.
void setEscapedErrorReporter(EscapedErrorReporter reporter);

}  // namespace corvanta::base
