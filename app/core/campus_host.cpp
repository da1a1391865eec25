/*
 * Turns a stored host list back into a map by undoing the base64, then the XOR, then parsing the
 * UTF-8 text as JSON. A stage that fails ends in an empty map, so a caller sees either the
 * complete list or nothing.
 */
#include "core/campus_host.h"

#include <QStringDecoder>

#include "base/json.h"

namespace corvanta::core {

QByteArray xorWithHostKey(const QByteArray& bytes)
{
    QByteArray out = bytes;
    const std::size_t keySize = campusHostPassphrase.size();
    // The key repeats from its start: byte 30 meets key byte 0 again, and byte 31 meets key byte
    // 1.
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ campusHostPassphrase[static_cast<std::size_t>(i) % keySize]);
    return out;
}

base::OrderedMap<QString, QString> decryptEncryptedHosts(const QString& value)
{
    base::OrderedMap<QString, QString> hosts;
    if (value.isEmpty())
        return hosts;
    try {
        // The strict option makes a stray character fail here; Qt's default would skip it and
        // decode the rest.
        auto decoded = QByteArray::fromBase64Encoding(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return hosts;
        const QByteArray plain = xorWithHostKey(*decoded);
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(plain);
        if (utf8.hasError())
            return hosts;
        const base::Json data = base::parseJson(text);
        const base::Json& entries = data.at("h");
        if (!entries.is_object())
            return hosts;
        for (const auto& [host, address] : entries.items()) {
            hosts.set(QString::fromStdString(host),
                address.is_string() ? address.get<QString>() : base::dumpJsonText(address));
        }
    } catch (const std::exception&) {
        // Entries already set are dropped along with hosts; a missing "h" also lands here, because
        // at() throws.
        return {};
    }
    return hosts;
}

base::OrderedMap<QString, QString> decryptCampusHosts(const QString& value)
{
    return decryptEncryptedHosts(value);
}

}  // namespace corvanta::core
