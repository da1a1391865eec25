#pragma once
// The standard method codec of the platform channels, over CBOR. Values are
// Json: null, bool, 64-bit integer, double, text, bytes (binary), list and
// map (text keys, order kept).
//
//   QByteArray bytes = encodeMethodCall({"launchAtStartupIsEnabled", nullptr});
//   MethodReply reply = decodeMethodReply(answer);   // MethodCodecError when damaged

#include <functional>
#include <stdexcept>

#include <QByteArray>
#include <QString>

#include "base/json.h"

namespace corvanta::base {

class MethodCodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MethodCall {
    QString method;
    Json arguments;

    bool operator==(const MethodCall&) const = default;
};

struct MethodReply {
    enum class Kind { success, error, notImplemented };

    Kind kind = Kind::notImplemented;
    Json value;  // success
    QString code;  // error
    QString message;
    Json details;

    static MethodReply success(Json value = nullptr) { return {Kind::success, std::move(value), {}, {}, nullptr}; }
    static MethodReply error(QString code, QString message, Json details = nullptr)
    {
        return {Kind::error, nullptr, std::move(code), std::move(message), std::move(details)};
    }
    static MethodReply notImplemented() { return {}; }

    bool operator==(const MethodReply&) const = default;
};

// Encoding throws MethodCodecError for a value CBOR cannot carry exactly (an
// unsigned integer above the signed 64-bit range).
QByteArray encodeMethodCall(const MethodCall& call);
MethodCall decodeMethodCall(const QByteArray& bytes);

// Not implemented is the empty message, as a channel without a handler answers.
QByteArray encodeMethodReply(const MethodReply& reply);
MethodReply decodeMethodReply(const QByteArray& bytes);

// Decodes a call, runs handler on it and encodes its reply; a damaged call or
// a handler that throws answers an error with code "error" and the reason.
QByteArray answerMethodCall(const std::function<MethodReply(const MethodCall&)>& handler, const QByteArray& message);

}  // namespace corvanta::base
