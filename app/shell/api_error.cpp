/*
 * Turns whatever a failed request threw into the exception to show for it. formatApiError rethrows
 * the pointer it gets to find the type, and an HttpError goes on to fromHttpError, which looks for
 * the server's own message before it falls back to the error's text. The other handled types end
 * in prefixed, which puts the operation's failure text in front.
 */
#include "shell/api_error.h"

#include <string>

#include "l10n/localized_messages.h"
#include "shell/http_client.h"

namespace corvanta::shell {

namespace {

std::exception_ptr prefixed(const QString& fallback, const QString& detail)
{
    return std::make_exception_ptr(TextError(fallback + QStringLiteral(": ") + detail));
}

// The server's "message" when the answer is an object carrying a non-blank one.
const base::Json* serverMessage(const HttpError& error)
{
    // The error may carry no response, and a response may carry no parsed body; both must be ruled
    // out before the dereference.
    if (!error.response() || !error.response()->data)
        return nullptr;
    const base::Json& body = *error.response()->data;
    // A body that is no object carries no message.
    if (!body.is_object())
        return nullptr;
    const auto it = body.find("message");
    // The test is on the text form, so a number such as 42 counts as a message while a string of
    // spaces does not.
    if (it == body.end() || it->is_null() || jsonTextForm(*it).trimmed().isEmpty())
        return nullptr;
    // Points into the error's own body, so it is good only while the error lives; fromHttpError
    // copies the value before it returns.
    return &*it;
}

std::exception_ptr fromHttpError(const HttpError& error, const QString& fallback)
{
    // Capped: copying a tree recurses once per level, as dumping does.
    if (const base::Json* message = serverMessage(error))
        return std::make_exception_ptr(ServerMessageError(base::cappedJson(*message)));
    if (!error.message().trimmed().isEmpty())
        return prefixed(fallback, error.message());
    return prefixed(fallback, l10n::LocalizedMessages().networkRequestFailed());
}

}  // namespace

// The base is initialised before value_, so the text is taken before the value is moved away.
ServerMessageError::ServerMessageError(base::Json value) : TextError(jsonTextForm(value)), value_(std::move(value)) {}

QString jsonTextForm(const base::Json& value)
{
    // Dumping a string would add quotes and escapes to it.
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    return QString::fromStdString(base::dumpJsonTextForm(value));
}

std::exception_ptr formatApiError(std::exception_ptr error, const QString& fallback)
{
    // Rethrowing a null exception_ptr is undefined, so this case must leave before the try.
    if (!error)
        return prefixed(fallback, l10n::LocalizedMessages().networkRequestFailed());
    // Handlers are tried from the top, so std::logic_error must stay above std::exception, which
    // would otherwise catch it and return it without the prefix.
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& e) {
        return fromHttpError(e, fallback);
    } catch (const TextError& e) {
        return prefixed(fallback, e.text());
    } catch (const std::logic_error& e) {
        // A programming error is no explanation of its own.
        return prefixed(fallback, QString::fromUtf8(e.what()));
    } catch (const std::exception&) {
        return error;
    } catch (const QString& text) {
        return prefixed(fallback, text);
    } catch (const std::string& text) {
        return prefixed(fallback, QString::fromStdString(text));
    } catch (const char* text) {
        return prefixed(fallback, QString::fromUtf8(text));
    } catch (...) {
        return prefixed(fallback, QStringLiteral("unknown error"));
    }
}

}  // namespace corvanta::shell
