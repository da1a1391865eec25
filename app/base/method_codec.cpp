/*
 * Translates method calls and replies between Json and CBOR bytes. A call is the array [method,
 * arguments]. A reply is [value] on success, [code, message, details] on error, and no bytes at
 * all when the method is not implemented. Two recursive converters carry the values, and whatever
 * has no counterpart on the other side throws MethodCodecError. On the answering side, decoding,
 * the handler and encoding run as one step that turns exceptions into error replies.
 */
#include "base/method_codec.h"

#include <limits>

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>

namespace corvanta::base {

namespace {

QCborValue toCbor(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return QCborValue(nullptr);
    case Json::value_t::boolean:
        return QCborValue(value.get<bool>());
    case Json::value_t::number_integer:
        return QCborValue(qint64(value.get<std::int64_t>()));
    case Json::value_t::number_unsigned: {
        // nlohmann's parser stores non-negative integers as unsigned, so ordinary numbers such as
        // 5 come through here as well. CBOR integers are held as qint64: 9223372036854775807
        // passes, and one more throws instead of turning negative.
        const auto n = value.get<std::uint64_t>();
        if (n > std::uint64_t(std::numeric_limits<qint64>::max()))
            throw MethodCodecError("integer out of the 64-bit signed range");
        return QCborValue(qint64(n));
    }
    case Json::value_t::number_float:
        return QCborValue(value.get<double>());
    case Json::value_t::string:
        return QCborValue(QString::fromStdString(value.get_ref<const std::string&>()));
    case Json::value_t::binary: {
        // Only the bytes travel; a subtype set on the binary value is not carried over.
        const auto& bytes = value.get_binary();
        return QCborValue(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    }
    case Json::value_t::array: {
        QCborArray list;
        for (const Json& item : value)
            list.append(toCbor(item));
        return list;
    }
    case Json::value_t::object: {
        QCborMap map;
        for (const auto& [key, item] : value.items())
            map.insert(QString::fromStdString(key), toCbor(item));
        return map;
    }
    // Leaves the switch for the throw below, as a discarded value stands for no JSON value.
    case Json::value_t::discarded:
        break;
    }
    throw MethodCodecError("value has no channel encoding");
}

Json fromCbor(const QCborValue& value)
{
    switch (value.type()) {
    case QCborValue::Null:
        return nullptr;
    case QCborValue::False:
        return false;
    case QCborValue::True:
        return true;
    // Integers come back signed, even those that were unsigned before encoding. Doubles have their
    // own case, so 3.0 does not turn into 3.
    case QCborValue::Integer:
        return std::int64_t(value.toInteger());
    case QCborValue::Double:
        return value.toDouble();
    case QCborValue::String:
        return value.toString().toStdString();
    case QCborValue::ByteArray: {
        const QByteArray bytes = value.toByteArray();
        return Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    case QCborValue::Array: {
        Json list = Json::array();
        for (const QCborValue& item : value.toArray())
            list.push_back(fromCbor(item));
        return list;
    }
    case QCborValue::Map: {
        Json map = Json::object();
        // Held in a local so that both iterators belong to the same map; each call to toMap
        // returns a separate object.
        const QCborMap cbor = value.toMap();
        for (auto it = cbor.constBegin(); it != cbor.constEnd(); ++it) {
            // CBOR allows keys of any type, while a JSON object takes only text.
            if (!it.key().isString())
                throw MethodCodecError("map key is not text");
            const std::string key = it.key().toString().toStdString();
            // Without this check the assignment below would silently let the later entry replace
            // the earlier one.
            if (map.contains(key))
                throw MethodCodecError("duplicate map key");
            map[key] = fromCbor(it.value());
        }
        return map;
    }
    // Covers what CBOR can express and Json cannot, such as undefined values and tagged items.
    default:
        throw MethodCodecError("unsupported value in channel message");
    }
}

// One CBOR item filling the whole message.
QCborValue readMessage(const QByteArray& bytes)
{
    QCborStreamReader reader(bytes);
    const QCborValue value = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError)
        throw MethodCodecError("damaged channel message: " + reader.lastError().toString().toStdString());
    // Reading stops after one complete item, so leftover bytes raise no reader error. An 8-byte
    // item in a 10-byte message leaves the offset at 8 and is refused here.
    if (reader.currentOffset() != bytes.size())
        throw MethodCodecError("damaged channel message: trailing bytes");
    return value;
}

}  // namespace

QByteArray encodeMethodCall(const MethodCall& call)
{
    return QCborValue(QCborArray{call.method, toCbor(call.arguments)}).toCbor();
}

MethodCall decodeMethodCall(const QByteArray& bytes)
{
    const QCborValue message = readMessage(bytes);
    const QCborArray parts = message.toArray();
    // toArray gives an empty array for any other type, so the type is tested on the message
    // itself. The size test comes before the access to the first part.
    if (!message.isArray() || parts.size() != 2 || !parts.at(0).isString())
        throw MethodCodecError("channel message is not a method call");
    return {parts.at(0).toString(), fromCbor(parts.at(1))};
}

QByteArray encodeMethodReply(const MethodReply& reply)
{
    // Encoded replies hold at least the array's header byte, so the empty result for
    // notImplemented cannot be mistaken for one of them.
    switch (reply.kind) {
    case MethodReply::Kind::success:
        return QCborValue(QCborArray{toCbor(reply.value)}).toCbor();
    case MethodReply::Kind::error:
        return QCborValue(QCborArray{reply.code, reply.message, toCbor(reply.details)}).toCbor();
    case MethodReply::Kind::notImplemented:
        break;
    }
    return {};
}

MethodReply decodeMethodReply(const QByteArray& bytes)
{
    // Must come before readMessage, which would report an empty message as damaged.
    if (bytes.isEmpty())
        return MethodReply::notImplemented();
    const QCborValue message = readMessage(bytes);
    const QCborArray parts = message.toArray();
    if (message.isArray() && parts.size() == 1)
        return MethodReply::success(fromCbor(parts.at(0)));
    // The number of parts tells the kinds apart: one is a success, three with text in the first
    // two is an error. Two parts, the shape of a call, end in the throw.
    if (message.isArray() && parts.size() == 3 && parts.at(0).isString() && parts.at(1).isString())
        return MethodReply::error(parts.at(0).toString(), parts.at(1).toString(), fromCbor(parts.at(2)));
    throw MethodCodecError("channel message is not a method reply");
}

QByteArray answerMethodCall(const std::function<MethodReply(const MethodCall&)>& handler, const QByteArray& message)
{
    try {
        // All three steps sit inside the try, so a message that cannot be decoded or a result that
        // cannot be encoded is handled like a failing handler. A JsonError from the handler, for
        // example, reaches the caller as code "error" with its text as the message. Only
        // exceptions derived from std::exception are turned into replies.
        return encodeMethodReply(handler(decodeMethodCall(message)));
    } catch (const std::exception& error) {
        return encodeMethodReply(MethodReply::error(QStringLiteral("error"), QString::fromUtf8(error.what())));
    }
}

}  // namespace corvanta::base
