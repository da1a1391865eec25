/*
 * Checks how a failed request is turned into the error shown to the user. The helper answered()
 * builds a status 400 error from a body, and raised() passes an error through formatApiError and
 * reduces the outcome to a type name and a text that can be compared. A usable message from the
 * server is shown as it is, while most other failures get the fallback text in front. The last
 * test does the same with a message nested far deeper than the display limit.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "base/json.h"
#include "shell/api_error.h"
#include "shell/http_client.h"

using namespace corvanta;
using shell::HttpError;
using shell::HttpErrorKind;

namespace {

const QString fallback = QStringLiteral("Failed to get order data");

// Fills both the raw body and the parsed data of the response, so a test case needs to give
// nothing but the body text.
HttpError answered(const char* body, const QString& message = QStringLiteral("Server answered with status 400"))
{
    shell::HttpResponse response;
    response.statusCode = 400;
    response.body = body;
    try {
        response.data = base::parseJson(body);
    } catch (const base::JsonError&) {
        // A body that is not JSON is kept as a JSON string. The data is then present but is no
        // object, and looking up "message" in it has to allow for that.
        response.data = base::Json(body);
    }
    return HttpError(HttpErrorKind::badResponse, message, response);
}

// What formatApiError makes of error: the type raised and its text.
std::pair<std::string, QString> raised(std::exception_ptr error)
{
    // formatApiError returns the new error as a pointer and does not throw it, so it is rethrown
    // here to learn its type. The first matching handler wins, which is why the specific types
    // stand before std::exception. A type outside these three escapes and fails the test.
    try {
        std::rethrow_exception(shell::formatApiError(error, fallback));
    } catch (const shell::ServerMessageError& e) {
        return {"server", e.text()};
    } catch (const shell::TextError& e) {
        return {"text", e.text()};
    } catch (const std::exception& e) {
        return {"exception", QString::fromUtf8(e.what())};
    }
}

}  // namespace

TEST(FormatApiError, Table)
{
    struct Case {
        const char* what;
        std::exception_ptr error;
        std::string type;
        QString text;
    };
    // The order of choice is the server's message, then the client's, then a general network text;
    // a blank one is passed over. So a message of three blanks with "Connection refused" from the
    // client gives "Failed to get order data: Connection refused". The JSON error is the one that
    // keeps its type and gets no prefix.
    const Case cases[] = {
        {"server message, blanks kept", std::make_exception_ptr(answered(R"({"message": "  Plan sold out "})")),
         "server", QStringLiteral("  Plan sold out ")},
        {"blank message falls to the client's",
         std::make_exception_ptr(answered(R"({"message": "   "})", QStringLiteral("Connection refused"))), "text",
         fallback + QStringLiteral(": Connection refused")},
        {"null message", std::make_exception_ptr(answered(R"({"message": null})")), "text",
         fallback + QStringLiteral(": Server answered with status 400")},
        {"body that is no object", std::make_exception_ptr(answered("<html>bad gateway</html>")), "text",
         fallback + QStringLiteral(": Server answered with status 400")},
        {"no answer, no message", std::make_exception_ptr(HttpError(HttpErrorKind::connectionError, QString())),
         "text", fallback + QStringLiteral(": Network request failed")},
        {"no answer, blank message", std::make_exception_ptr(HttpError(HttpErrorKind::unknown, QStringLiteral(" "))),
         "text", fallback + QStringLiteral(": Network request failed")},
        {"format exception unchanged", std::make_exception_ptr(base::JsonError("syntax error at line 1, column 2")),
         "exception", QStringLiteral("syntax error at line 1, column 2")},
        {"a raised text", std::make_exception_ptr(shell::TextError(QStringLiteral("boom"))), "text",
         fallback + QStringLiteral(": boom")},
        {"a raised plain string", std::make_exception_ptr(std::string("boom")), "text",
         fallback + QStringLiteral(": boom")},
        {"a programming error", std::make_exception_ptr(std::out_of_range("index 3")), "text",
         fallback + QStringLiteral(": index 3")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(raised(c.error), std::make_pair(c.type, c.text)) << c.what;
}

TEST(FormatApiError, ANumericServerMessageStaysANumber)
{
    try {
        std::rethrow_exception(shell::formatApiError(std::make_exception_ptr(answered(R"({"message": 42})")), fallback));
    } catch (const shell::ServerMessageError& e) {
        // The original JSON value is kept next to its text form, so a caller can still tell the
        // number 42 from the string "42".
        EXPECT_EQ(e.value(), base::Json(42));
        EXPECT_EQ(e.text(), QStringLiteral("42"));
        return;
    }
    ADD_FAILURE() << "no server message raised";
}

// A "message" nested past the cap (only code can build one: the client
// refuses such answers) shows its first levels, and nothing recurses deeper.
TEST(FormatApiError, ADeepServerMessageShowsItsFirstLevels)
{
    // This array is level 1 and the loop adds levels 2 to 100000, walking down by pointer instead
    // of recursing. The pointer stays valid because an array gets no further elements once its
    // child has been entered.
    base::Json deep = base::Json::array();
    base::Json* innermost = &deep;
    for (int level = 2; level <= 100000; ++level) {
        innermost->push_back(base::Json::array());
        innermost = &innermost->back();
    }
    // Arrays up to the limit are written out and the content below them is replaced by a quoted
    // "...". With a limit of 2 the text would be [["..."]].
    std::string shown(base::maxJsonDepth, '[');
    shown += "\"...\"";
    shown.append(base::maxJsonDepth, ']');
    EXPECT_EQ(shell::jsonTextForm(deep), QString::fromStdString(shown));

    shell::HttpResponse response;
    response.statusCode = 400;
    response.data = base::Json::object();
    (*response.data)["message"] = std::move(deep);
    std::exception_ptr error;
    try {
        // Thrown in place: copying the error would copy the tree.
        throw HttpError(HttpErrorKind::badResponse, QStringLiteral("status 400"), std::move(response));
    } catch (...) {
        error = std::current_exception();
    }
    EXPECT_EQ(raised(error), std::make_pair(std::string("server"), QString::fromStdString(shown)));
}
