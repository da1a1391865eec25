#pragma once
// Cuts the core's byte stream into lines at LF, CR or CRLF, also when a
// terminator or a multi-byte character is split across chunks (bytes 0x0A
// and 0x0D never occur inside a UTF-8 sequence, so cutting bytes first is
// safe). Terminators are not part of the lines.
//
//   CoreLineReader reader;
//   for (QByteArray& line : reader.feed(socket->readAll())) handle(line);

#include <vector>

#include <QByteArray>
#include <QByteArrayView>

namespace corvanta::core {

class CoreLineReader {
public:
    // The lines completed by chunk, empty ones included.
    std::vector<QByteArray> feed(QByteArrayView chunk);

private:
    QByteArray partial_;
    bool afterCr_ = false;  // an LF right at the start of the next chunk ends nothing
};

// The number of UTF-16 code units of valid UTF-8 text, without decoding it.
qsizetype utf16Length(QByteArrayView utf8);

}  // namespace corvanta::core
