/*
 * Checks typed settings text and returns the message to show, or none when the text passes. Each
 * check tests for emptiness first, so the format tests after it see only non-empty text. The port
 * check takes all the fields together, because a number can also fail by being equal to another
 * field's.
 */
#include "views/settings/setting_validators.h"

#include <QRegularExpression>

#include "l10n/localized_messages.h"
#include "views/resources/geo_item.h"

namespace corvanta::views {

namespace {

// The integer a text reads as; none when it is not one or too large.
std::optional<long long> readInteger(const QString& text)
{
    bool ok = false;
    const long long v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

}  // namespace

std::optional<QString> requiredError(const QString& text, const QString& label)
{
    if (text.isEmpty())
        return l10n::LocalizedMessages().emptyTip(label);
    return std::nullopt;
}

std::optional<QString> keepAliveError(const QString& text)
{
    const l10n::LocalizedMessages msgs;
    if (text.isEmpty())
        return msgs.emptyTip(msgs.interval());
    bool ok = false;
    text.toInt(&ok);
    if (!ok)
        return msgs.numberTip(msgs.interval());
    return std::nullopt;
}

std::optional<QString> testUrlError(const QString& text)
{
    const l10n::LocalizedMessages msgs;
    if (text.isEmpty())
        return msgs.emptyTip(msgs.testUrl());
    if (!isUrl(text))
        return msgs.urlTip(msgs.testUrl());
    return std::nullopt;
}

QString portLabel(int field)
{
    const l10n::LocalizedMessages msgs;
    switch (field) {
    case 0: return msgs.mixedPort();
    case 1: return msgs.port();
    case 2: return msgs.socksPort();
    case 3: return msgs.redirPort();
    default: return msgs.tproxyPort();
    }
}

std::optional<QString> portError(const PortTexts& texts, int field)
{
    const l10n::LocalizedMessages msgs;
    const QString label = portLabel(field);
    const QString& text = texts[static_cast<std::size_t>(field)];
    if (text.isEmpty())
        return msgs.emptyTip(label);
    bool isNumber = false;
    text.trimmed().toLongLong(&isNumber);
    if (!isNumber) {
        // Digits too many to read are a number out of range, not "not a number".
        static const QRegularExpression digits(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
        if (digits.match(text).hasMatch())
            return msgs.portTip(label);
        return msgs.numberTip(label);
    }
    // This holds a value here: readInteger repeats the trim and the parse that just passed.
    const long long value = *readInteger(text);
    // Zero leaves before the range and conflict tests, so several ports can be 0 together. In
    // field 0 it goes on and fails the range.
    if (field != 0 && value == 0)
        return std::nullopt;
    if (value < 1024 || value > 49151)
        return msgs.portTip(label);
    for (int other = 0; other < portFieldCount; ++other) {
        if (other == field)
            continue;
        // An empty or unreadable neighbour reads as none, which equals no number, so it raises no
        // conflict here; its own check reports it.
        if (readInteger(texts[static_cast<std::size_t>(other)]) == value)
            return msgs.portConflictTip();
    }
    return std::nullopt;
}

}  // namespace corvanta::views
