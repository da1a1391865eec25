#pragma once
// A failure that is only a text: what an operation raises when it names its
// own message (a localised failure text). Error formatting tells it apart
// from other exceptions: a text gets the operation's fallback in front, an
// exception is passed on unchanged.
//
//   throw TextError(l10n::LocalizedMessages().networkException());

#include <stdexcept>

#include <QString>

namespace corvanta::shell {

class TextError : public std::runtime_error {
public:
    explicit TextError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}

    const QString& text() const { return text_; }

private:
    QString text_;
};

}  // namespace corvanta::shell
