// How a failed plan request is worded: the reason by kind of failure, and the
// snack bar for a plan the panel no longer has.

#include <gtest/gtest.h>

#include "account/account_texts.h"
#include "l10n/localized_messages.h"
#include "shell/http_client.h"
#include "shell/text_error.h"

namespace corvanta::account {
namespace {

using base::Json;

// Builds errors by hand and checks the wording chosen for them, with no panel or network involved.
// HTTP failures come from the helper, which gives each the same 403 and message so that only the
// kind and the reply body vary; plain failures carry just a text. The expected strings come from
// the localized messages, so the tests hold whatever language is active.
std::exception_ptr httpError(shell::HttpErrorKind kind, std::optional<Json> body = std::nullopt)
{
    shell::HttpResponse response;
    response.statusCode = 403;
    response.data = std::move(body);
    return std::make_exception_ptr(shell::HttpError(kind, QStringLiteral("bad response"), response));
}

// The three time-outs share one reason, and for connection failures the passed text "x" is
// ignored. A signed-out notice is recognised in the text or in the reply's message. Otherwise the
// text is used without its "Exception: " prefix.
TEST(PlanFailure, ReasonsByKind)
{
    const l10n::LocalizedMessages m;
    const auto text = [](const char* t) { return std::make_exception_ptr(shell::TextError(QString::fromUtf8(t))); };
    const struct {
        const char* name;
        std::exception_ptr error;
        QString text;
        QString reason;
    } cases[] = {
        {"connect time-out", httpError(shell::HttpErrorKind::connectionTimeout), "x", m.networkConnectionTimeout()},
        {"send time-out", httpError(shell::HttpErrorKind::sendTimeout), "x", m.networkConnectionTimeout()},
        {"receive time-out", httpError(shell::HttpErrorKind::receiveTimeout), "x", m.networkConnectionTimeout()},
        {"no connection", httpError(shell::HttpErrorKind::connectionError), "x", m.networkConnectionFailed()},
        {"signed out in the text", text("Exception: 未登录或登陆已过期"), "Exception: 未登录或登陆已过期",
         m.loginStatusExpired()},
        {"signed out in the reply", httpError(shell::HttpErrorKind::badResponse, Json{{"message", "未登录"}}),
         "bad response", m.loginStatusExpired()},
        {"another reply", httpError(shell::HttpErrorKind::badResponse, Json{{"message", "plan locked"}}),
         "bad response", QStringLiteral("bad response")},
        {"other text", text("Exception: plan locked"), "Exception: plan locked", QStringLiteral("plan locked")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(planFailureReason(c.error, c.text), c.reason) << c.name;
}

TEST(PlanFailure, SnackBarForAGoneOrFailedPlan)
{
    const l10n::LocalizedMessages m;
    // A missing plan is recognised from the error itself, so the passed text does not appear in
    // the message.
    const PlanFailureSnack gone
        = planFailureSnack(std::make_exception_ptr(shell::TextError(QStringLiteral("订阅计划不存在"))), "ignored");
    EXPECT_TRUE(gone.planGone);
    EXPECT_EQ(gone.text, m.planNotExistRedirectToPlans());
    // For other failures the reason is appended to a general message after a colon, and planGone
    // stays false.
    const PlanFailureSnack failed
        = planFailureSnack(std::make_exception_ptr(shell::TextError(QStringLiteral("plan locked"))), "plan locked");
    EXPECT_FALSE(failed.planGone);
    EXPECT_EQ(failed.text, m.gettingPlanInfoFailed() + QStringLiteral(": plan locked"));
}

}  // namespace
}  // namespace corvanta::account
