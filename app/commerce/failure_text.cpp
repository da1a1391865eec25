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

QString joinFailure(const QString& prefix, const QString& detail)
{
    qsizetype end = prefix.size();
    while (end > 0 && prefix[end - 1].isSpace())
        --end;
    if (end > 0 && (prefix[end - 1] == u':' || prefix[end - 1] == u'：'))
        --end;
    return prefix.left(end) + QStringLiteral(": ") + detail;
}

}  // namespace corvanta::commerce
