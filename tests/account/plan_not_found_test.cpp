// Which failures read as the panel's "no such plan": texts and HTTP replies.

#include <gtest/gtest.h>

#include "account/account_texts.h"
#include "shell/api_error.h"
#include "shell/http_client.h"
#include "shell/text_error.h"

namespace corvanta::account {
namespace {

using base::Json;

// The default message lacks the plan text, so in the reply cases a true result has to come from
// the body. Passing std::nullopt leaves the 500 reply without one.
std::exception_ptr httpError(std::optional<Json> body, const QString& message = QStringLiteral("bad response"))
{
    shell::HttpResponse response;
    response.statusCode = 500;
    response.data = std::move(body);
    return std::make_exception_ptr(shell::HttpError(shell::HttpErrorKind::badResponse, message, response));
}

TEST(PlanNotFound, TextsAndReplies)
{
    // The text may stand anywhere in an error's message: after "Exception: " or before "!" it
    // still counts. A reply counts through a string under "message" in a map; the number 404
    // there, a bare string and a list holding the same text all give false.
    const struct {
        const char* name;
        std::exception_ptr error;
        bool expected;
    } cases[] = {
        {"the plain text", std::make_exception_ptr(shell::TextError(QStringLiteral("订阅计划不存在"))), true},
        {"a prefix before it", std::make_exception_ptr(shell::TextError(QStringLiteral("Exception: 订阅计划不存在"))), true},
        {"a server message", std::make_exception_ptr(shell::ServerMessageError(Json("订阅计划不存在"))), true},
        {"another text", std::make_exception_ptr(shell::TextError(QStringLiteral("未登录"))), false},
        {"a runtime error", std::make_exception_ptr(std::runtime_error("订阅计划不存在!")), true},
        {"a reply map", httpError(Json{{"message", "订阅计划不存在"}}), true},
        {"a reply map with more", httpError(Json{{"message", "错误: 订阅计划不存在"}}), true},
        {"a reply message no text", httpError(Json{{"message", 404}}), false},
        {"a reply other map", httpError(Json{{"message", "服务器错误"}}), false},
        {"a reply not a map", httpError(Json("订阅计划不存在")), false},
        {"a reply list", httpError(Json::array({"订阅计划不存在"})), false},
        {"no reply body", httpError(std::nullopt), false},
        {"no failure", nullptr, false},
        {"a thrown int", std::make_exception_ptr(7), false},
    };
    // The last two rows hand over a null pointer and an exception that is no std::exception. Both
    // must come back as false, without a rethrow escaping.
    for (const auto& c : cases)
        EXPECT_EQ(isPlanNotFoundError(c.error), c.expected) << c.name;
}

}  // namespace
}  // namespace corvanta::account
