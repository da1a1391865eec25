#pragma once
// Cuts the core's byte stream into lines at LF, CR or CRLF, also when a
// terminator or a multi-byte character is split across chunks (bytes 0x0A
// and 0x0D never occur inside a UTF-8 sequence, so cutting bytes first is
// safe). Terminators are not part of the lines.
//
//   CoreLineReader reader;
//   for (CoreLine& line : reader.feedLines(socket->readAll())) handle(std::move(line));
//   for (QByteArray& line : reader.feed(chunk)) ...;   // joined at once

#include <vector>

#include <QByteArray>
#include <QByteArrayView>

namespace corvanta::core {

// One line as it arrived, in pieces: a reply of megabytes is joined where
// it is decoded, off the event loop, instead of being regrown chunk by chunk.
struct CoreLine {
    std::vector<QByteArray> pieces;
    qsizetype size = 0;  // bytes in all pieces

    QByteArray joined() const;
    // The same, each piece freed once copied; the line is left empty.
    QByteArray takeJoined();
    // The size without the ASCII blanks at both ends (as QByteArray::trimmed).
    qsizetype trimmedSize() const;
};

class CoreLineReader {
public:
    // The lines completed by chunk, empty ones included.
    std::vector<CoreLine> feedLines(QByteArrayView chunk);
    std::vector<QByteArray> feed(QByteArrayView chunk);

private:
    CoreLine partial_;
    bool afterCr_ = false;  // an LF right at the start of the next chunk ends nothing
};

// The number of UTF-16 code units of valid UTF-8 text, without decoding it.
qsizetype utf16Length(QByteArrayView utf8);

}  // namespace corvanta::core
