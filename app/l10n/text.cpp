#include "l10n/text.h"

#include <utility>

#include "l10n/message_lookup.h"

namespace corvanta::l10n {

Text Text::message(int keyIndex, QStringList args)
{
    Text text(messageText(keyIndex, args));
    text.key_ = keyIndex;
    text.args_ = std::move(args);
    text.shown_ = text.constData();
    return text;
}

bool Text::isMessage() const
{
    // QString's own changes detach or reallocate its data.
    return key_ >= 0 && constData() == shown_;
}

Text Text::current() const
{
    return isMessage() ? message(key_, args_) : *this;
}

bool Text::refresh()
{
    if (!isMessage())
        return false;
    Text next = message(key_, args_);
    const bool changed = static_cast<const QString&>(next) != static_cast<const QString&>(*this);
    *this = std::move(next);
    return changed;
}

}  // namespace corvanta::l10n
