/*
 * Turns a caught exception into text a page can show and puts localised words in front of it.
 * failureText finds the text by rethrowing the exception, and currentFailure does that for the one
 * being handled and strips "Exception: " as well. opensWithPrefix and joinFailure both cut the
 * prefix with prefixWords, so they agree on what counts as the same words.
 */
#include "commerce/failure_text.h"

#include <string>

#include "shell/text_error.h"

namespace corvanta::commerce {

QString withoutExceptionPrefix(const QString& text)
{
    QString result = text;
    result.remove(QStringLiteral("Exception: "));
    return result;
}

QString failureText(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        // An exception_ptr tells nothing of its type until it is rethrown, so the handlers below
        // sort it, from the specific to the catch-all.
        std::rethrow_exception(error);
    } catch (const shell::TextError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (const QString& text) {
        return text;
    } catch (const std::string& text) {
        return QString::fromStdString(text);
    } catch (const char* text) {
        return QString::fromUtf8(text);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString currentFailure()
{
    return withoutExceptionPrefix(failureText(std::current_exception()));
}

namespace {

// The prefix without its trailing blanks and one trailing ":" or "：".
QString prefixWords(const QString& prefix)
{
    qsizetype end = prefix.size();
    while (end > 0 && prefix[end - 1].isSpace())
        --end;
    if (end > 0 && (prefix[end - 1] == u':' || prefix[end - 1] == u'：'))
        --end;
    return prefix.left(end);
}

bool isColon(QChar c)
{
    return c == u':' || c == u'：';
}

bool isComma(QChar c)
{
    return c == u',' || c == u'，' || c == u'、';
}

}  // namespace

bool opensWithPrefix(const QString& text, const QString& prefix)
{
    const QString words = prefixWords(prefix).trimmed();
    if (words.isEmpty() || !text.startsWith(words))
        return false;
    return text.size() == words.size() || isColon(text[words.size()]) || isComma(text[words.size()]);
}

QString joinFailure(const QString& prefix, const QString& detail)
{
    const QString words = prefixWords(prefix);
    // The endpoints put their own failure text, often behind the same words,
    // before the detail: the words are said once.
    if (opensWithPrefix(detail, prefix)) {
        const QString trimmedWords = words.trimmed();
        qsizetype at = trimmedWords.size();
        if (at == detail.size() || isComma(detail[at]))
            return detail;
        while (at < detail.size() && (isColon(detail[at]) || detail[at].isSpace()))
            ++at;
        if (at == detail.size())
            return trimmedWords;
        // Strips repeats one at a time: with "Failed: " and "Failed: Failed: busy" the next calls
        // see "Failed: busy", then "busy", which gives "Failed: busy". It ends because
        // opensWithPrefix refuses empty words, so each round shortens the detail.
        return joinFailure(prefix, detail.mid(at));
    }
    return words + QStringLiteral(": ") + detail;
}

}  // namespace corvanta::commerce
