/*
 * Builds texts that can be made again from a key with arguments or from a function. Each factory
 * records the address of the character data, which isMessage() compares to detect later edits.
 * refresh() leaves edited texts alone.
 */
#include "l10n/text.h"

#include <utility>

#include "l10n/message_lookup.h"

namespace corvanta::l10n {

Text Text::message(int keyIndex, QStringList args)
{
    Text text(messageText(keyIndex, args));
    text.key_ = keyIndex;
    text.args_ = std::move(args);
    // Copies share the QString data, so they keep this address and still count as messages.
    text.shown_ = text.constData();
    return text;
}

Text Text::composed(std::function<QString()> make)
{
    auto shared = std::make_shared<const std::function<QString()>>(std::move(make));
    Text text((*shared)());
    text.make_ = std::move(shared);
    text.shown_ = text.constData();
    return text;
}

bool Text::isMessage() const
{
    // QString's own changes detach or reallocate its data.
    return (key_ >= 0 || make_) && constData() == shown_;
}

Text Text::current() const
{
    if (!isMessage())
        return *this;
    if (!make_)
        return message(key_, args_);
    Text text((*make_)());
    text.make_ = make_;
    text.shown_ = text.constData();
    return text;
}

bool Text::refresh()
{
    if (!isMessage())
        return false;
    Text next = current();
    // Compared as plain strings; the move below also brings the new address, so later refreshes
    // still work.
    const bool changed = static_cast<const QString&>(next) != static_cast<const QString&>(*this);
    *this = std::move(next);
    return changed;
}

}  // namespace corvanta::l10n
