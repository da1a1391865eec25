#pragma once
// A failure that is only a text: what an operation raises when it names its
// own message (a localised failure text). Error formatting tells it apart
// from other exceptions: a text gets the operation's fallback in front, an
// exception is passed on unchanged.
//
//   throw TextError(l10n::LocalizedMessages().networkException());

#include <QString>

#include "base/stack_trace.h"

namespace corvanta::shell {

class TextError : public base::TracedError {
public:
    explicit TextError(const QString& text) : base::TracedError(text.toStdString()), text_(text) {}

    const QString& text() const { return text_; }

private:
    QString text_;
};

}  // namespace corvanta::shell
