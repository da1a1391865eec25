/*
 * Each account operation of the panel becomes one request and one checked result. Registration,
 * the e-mail code, password reset and change, the user record, the subscription and the public
 * configuration describe themselves in a PanelEndpoint and hand it, with a reader for the body, to
 * runEndpoint; sign-in and the statistics call the service's send themselves and check the answer
 * step by step. The token is the state they share through PanelApiService: sign-in saves it and
 * the statistics read it before asking. Failures leave as exceptions, except in fetchUserStat,
 * which turns them into an empty result.
 */
#include "account/account_endpoints.h"

#include "account/panel_endpoint.h"
#include "account/records/json_coerce.h"
#include "base/log.h"
#include "base/record_json.h"
#include "l10n/localized_messages.h"
#include "shell/api_error.h"
#include "shell/http_client.h"
#include "shell/text_error.h"

namespace corvanta::account {

namespace {

using base::Json;
using shell::TextError;

// Success rule of registration and password reset: the status plays no part, only a body with a
// "data" member counts. The body is tested first because it is dereferenced right after.
bool hasData(const shell::HttpResponse& response)
{
    return response.data && bodyMember(*response.data, "data");
}

QString blanksTrimmed(const QString& text)
{
    return text.trimmed();
}

// The trimmed "message" of a sign-in answer, else loginFailedRetry.
QString loginErrorText(const Json& body)
{
    if (const Json* message = bodyMember(body, "message")) {
        const QString text = blanksTrimmed(shell::jsonTextForm(*message));
        // A message of blanks only, such as "  ", trims to nothing and would show as an empty
        // error, so it falls through to the fixed text.
        if (!text.isEmpty())
            return text;
    }
    return l10n::LocalizedMessages().loginFailedRetry();
}

// Checks the answer from the outside in: a body, an object, an object under "data", a non-empty
// text under "auth_data", no control character in it. The token is saved only after all of these
// hold, so a refused sign-in does not touch the one kept before.
QCoro::Task<Json> sendLogin(PanelApiService& panel, const QString& email, const QString& password)
{
    const l10n::LocalizedMessages m;
    shell::HttpRequest request;
    request.method = "POST";
    request.url = QStringLiteral("/passport/auth/login");
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = shell::formUrlEncoded({{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    // Every status is accepted so that a refusal still arrives as a response, whose "message" can
    // be read below.
    request.validateStatus = [](int) { return true; };
    auto sending = panel.send(std::move(request));
    const shell::HttpResponse response = co_await sending;
    if (!response.data)
        throw TextError(m.loginFailedEmptyData());
    const Json& body = *response.data;
    // A body that is no object, for instance an HTML error page, has no "message" to show. The
    // text names the status instead: loginFailedFormatError followed by （502）.
    if (!body.is_object())
        throw TextError(m.loginFailedFormatError() + QStringLiteral("（") + QString::number(response.statusCode)
                        + QStringLiteral("）"));
    const Json* data = bodyMember(body, "data");
    // From here on the body is an object, so the panel's own words can explain a refusal.
    if (!data || !data->is_object())
        throw TextError(loginErrorText(body));
    const Json* token = bodyMember(*data, "auth_data");
    // get_ref throws on a value that is not a text, so is_string has to come first. An empty token
    // is refused like a missing one.
    if (!token || !token->is_string() || token->get_ref<const std::string&>().empty())
        throw TextError(loginErrorText(body));
    // The token goes into the header of every later request.
    if (shell::hasControlCharacter(token->get_ref<const std::string&>()))
        throw TextError(m.loginFailedFormatError() + QStringLiteral("（") + QString::number(response.statusCode)
                        + QStringLiteral("）"));
    auto saving = panel.saveAuthToken(QString::fromStdString(token->get_ref<const std::string&>()));
    co_await saving;
    // data points into response, which ends with this coroutine, so the caller gets a copy.
    Json result = *data;
    co_return result;
}

}  // namespace

// The e-mail and password are taken by value, so they live in the coroutine's frame across the
// suspension. The local checks run in order and the first that fails gives the text, before
// anything is sent.
QCoro::Task<Json> postLogin(PanelApiService& panel, QString email, QString password)
{
    const l10n::LocalizedMessages m;
    // Only the address is trimmed: the other password forms send what was
    // typed, so a trimmed sign-in could never match an edge blank.
    email = email.trimmed();
    if (email.isEmpty())
        throw TextError(m.pleaseInputEmail());
    // Blanks alone count as no password, although the password itself is sent untrimmed: six
    // spaces end here, while " abc12" passes with its leading blank.
    if (password.trimmed().isEmpty())
        throw TextError(m.pleaseInputPassword());
    // size() counts UTF-16 units, so three characters outside the BMP already make six.
    if (password.size() < 6)
        throw TextError(m.passwordTooShort());
    std::exception_ptr failure;
    try {
        // sendLogin holds both texts by reference; they stay valid because this frame waits for it
        // to finish.
        auto signingIn = sendLogin(panel, email, password);
        Json data = co_await signingIn;
        co_return data;
    } catch (const TextError&) {
        // Already a text for the user, so it must not get loginFailed put in front.
        throw;
    } catch (...) {
        // Kept for the line after the handlers. Success has returned by then, so that line is
        // reached only with a failure in hand.
        failure = std::current_exception();
    }
    std::rethrow_exception(shell::formatApiError(std::move(failure), m.loginFailed()));
}

QCoro::Task<Json> postRegister(PanelApiService& panel, QString email, std::optional<QString> emailCode,
                               QString inviteCode, QString password)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint{
        .method = "POST",
        .path = QStringLiteral("/passport/auth/register"),
        .form = FormFields{{QStringLiteral("email"), email},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("invite_code"), inviteCode},
                           {QStringLiteral("email_code"), emailCode.value_or(QString())}},
        .serverError = QStringLiteral("注册失败，请稍后重试"),
        .fallback = m.registerFailed(),
        .success = hasData,
    };
    // hasData asks for the "data" member, but the reader passes on the whole body, so the caller
    // also gets what stands beside it.
    auto task = runEndpoint<Json>(panel, std::move(endpoint), [](const Json& body) { return body; });
    Json body = co_await task;
    co_return body;
}

// The success rule and the reader work as a pair: the rule lets the answer through and notes its
// status, and the reader, which is given only the body, combines the two. In the reader, 200 with
// "data" yields the data, a "message" without that fails with its text, 200 with neither fails
// with sendEmailCodeFailed, and a status of 500 with no message reads "服务器错误 (500)".
QCoro::Task<Json> sendEmailVerify(PanelApiService& panel, QString email)
{
    const l10n::LocalizedMessages m;
    // The status decides the text, so the rule only notes it.
    auto status = std::make_shared<int>(0);
    // status is shared by pointer because the rule moves away inside endpoint while the reader is
    // a lambda of its own; both have to see the same number.
    PanelEndpoint endpoint{
        .method = "POST",
        .path = QStringLiteral("/passport/comm/sendEmailVerify"),
        .form = FormFields{{QStringLiteral("email"), email}, {QStringLiteral("recaptcha_data"), QString()}},
        .serverError = m.sendEmailCodeFailed(),
        .fallback = m.sendEmailCodeFailed(),
        .success =
            [status](const shell::HttpResponse& response) {
                *status = response.statusCode;
                return true;
            },
    };
    auto task = runEndpoint<Json>(panel, std::move(endpoint), [status](const Json& body) {
        // Success is tested before "message", so a message that accompanies the data does not
        // count as a refusal.
        if (*status == 200 && bodyMember(body, "data"))
            return bodyData(body);
        if (const Json* message = bodyMember(body, "message"))
            throw TextError(shell::jsonTextForm(*message));
        if (*status == 200)
            throw TextError(l10n::LocalizedMessages().sendEmailCodeFailed());
        throw TextError(QStringLiteral("服务器错误 (") + QString::number(*status) + QStringLiteral(")"));
    });
    Json data = co_await task;
    co_return data;
}

// A TextError is logged and other failures are not, but both then go through formatApiError,
// unlike in postLogin, where a TextError leaves unchanged.
QCoro::Task<Json> postForgetPassword(PanelApiService& panel, QString email, QString emailCode, QString password)
{
    const l10n::LocalizedMessages m;
    const QString noMessage = QStringLiteral("重置密码失败，请稍后重试");
    PanelEndpoint endpoint{
        .method = "POST",
        .path = QStringLiteral("/passport/auth/forget"),
        .form = FormFields{{QStringLiteral("email"), email},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("email_code"), emailCode}},
        .serverError = noMessage,
        .fallback = std::nullopt,  // the refusal is logged first, below
        .success = hasData,
    };
    std::exception_ptr failure;
    try {
        auto task = runEndpoint<Json>(panel, std::move(endpoint), [](const Json& body) { return bodyData(body); });
        Json data = co_await task;
        co_return data;
    } catch (const TextError& refused) {
        // The server's text (or the fixed one) only: never the form.
        base::appLog(QStringLiteral("重置密码失败: ") + refused.text(), base::LogLevel::error);
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    std::rethrow_exception(shell::formatApiError(std::move(failure), m.resetPasswordFailed()));
}

// With every status accepted and a success rule that is always true, the verdict rests with the
// reader, which looks at the body alone.
QCoro::Task<bool> postChangePassword(PanelApiService& panel, QString oldPassword, QString newPassword)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint{
        .method = "POST",
        .path = QStringLiteral("/user/changePassword"),
        .json = Json{{"old_password", oldPassword.toStdString()}, {"new_password", newPassword.toStdString()}},
        .acceptEveryStatus = true,
        .notSignedIn = m.notLoggedInCannotChangePassword(),
        .serverError = m.changePasswordFailed(),
        .fallback = m.changePasswordFailed(),
        .success = [](const shell::HttpResponse&) { return true; },
    };
    auto task = runEndpoint<bool>(panel, std::move(endpoint), [](const Json& body) {
        const Json* data = bodyMember(body, "data");
        // Comparing with a JSON true also covers a "data" of another type: a text is simply
        // unequal, where converting it to bool would throw.
        if (data && *data == Json(true))
            return true;
        if (const Json* message = bodyMember(body, "message"))
            throw TextError(shell::jsonTextForm(*message));
        throw TextError(l10n::LocalizedMessages().changePasswordFailed());
    });
    const bool changed = co_await task;
    co_return changed;
}

QCoro::Task<UserInfoResponse> fetchUserInfo(PanelApiService& panel)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint{
        .path = QStringLiteral("/user/info"),
        .notSignedIn = m.notLoggedInCannotGetUserInfo(),
        .serverError = m.getUserInfoFailedServerError(),
        .fallback = m.getUserInfoFailed(),
    };
    auto task = runEndpoint<UserInfoResponse>(panel, std::move(endpoint), userInfoResponseFromJson);
    UserInfoResponse info = co_await task;
    co_return info;
}

namespace detail {

QCoro::Task<SubscribeResponse> fetchSubscribe(PanelApiService& panel)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint{
        .path = QStringLiteral("/user/getSubscribe"),
        .notSignedIn = m.notLoggedInCannotGetSubscribe(),
        .serverError = m.getSubscribeInfoFailedServerError(),
        .fallback = m.getSubscribeInfoFailed(),
    };
    // Copied before endpoint is moved from below; the reader holds its own copy, as it runs after
    // this endpoint has been emptied.
    const QString serverError = endpoint.serverError;
    auto task = runEndpoint<SubscribeResponse>(panel, std::move(endpoint), [serverError](const Json& body) {
        // The reader is tolerant for its other users; here a malformed
        // answer must not pass for the empty subscription.
        const Json* data = bodyMember(body, "data");
        if (!data || !data->is_object())
            throw TextError(serverError);
        // A missing "plan" passes like a null one. "plan": [] or "plan": "x" is refused.
        const auto plan = data->find("plan");
        if (plan != data->end() && !plan->is_null() && !plan->is_object())
            throw TextError(serverError);
        return subscribeResponseFromJson(body);
    });
    SubscribeResponse response = co_await task;
    co_return response;
}

}  // namespace detail

// Without a token no request is sent. The try covers the whole body, so callers need no handler
// and see one kind of failure, the empty optional.
QCoro::Task<std::optional<std::vector<std::int64_t>>> fetchUserStat(PanelApiService& panel)
{
    using Stat = std::optional<std::vector<std::int64_t>>;
    try {
        auto reading = panel.readAuthToken();
        const std::optional<QString> token = co_await reading;
        if (!token)
            co_return Stat{};
        auto sending = panel.send({.url = QStringLiteral("/user/getStat")});
        const shell::HttpResponse response = co_await sending;
        if (!response.data)
            co_return Stat{};
        const Json* data = bodyMember(*response.data, "data");
        if (!data || !data->is_array())
            co_return Stat{};
        auto stat = base::readJson<std::vector<std::int64_t>>(*data, base::JsonPath{nullptr, "data"});
        // Whoever receives a value may use the indexes 0 to 2 without a check. A longer list is
        // passed on whole.
        if (stat.size() < 3)
            co_return Stat{};
        co_return Stat{std::move(stat)};
    } catch (...) {
        co_return Stat{};
    }
}

// ["abc.de", "@x.org", ""] becomes ["@abc.de", "@x.org"]: order and duplicates stay, empty entries
// go, and an entry that has its "@" gets no second one. A value that is no array, such as null,
// comes back as it is.
Json normaliseEmailWhitelist(const Json& suffixes)
{
    if (!suffixes.is_array())
        return suffixes;
    Json out = Json::array();
    for (const Json& entry : suffixes) {
        QString text = readJsonString(entry);
        if (text.isEmpty())
            continue;
        if (!text.startsWith(QLatin1Char('@')))
            text.prepend(QLatin1Char('@'));
        out.push_back(text.toStdString());
    }
    return out;
}

QCoro::Task<Json> fetchGuestConfig(PanelApiService& panel)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint{
        .path = QStringLiteral("/guest/comm/config"),
        .serverError = m.fetchEmailWhitelistConfigFailed(),
        .fallback = std::nullopt,
        .extra = {{QStringLiteral("refresh"), Json(true)}},
        .success =
            [](const shell::HttpResponse& response) {
                const Json* data = response.data ? bodyMember(*response.data, "data") : nullptr;
                return data && data->is_object();
            },
    };
    // endpoint is captured by copy and passed on without a move, so a second call of the lambda
    // would find it intact. panel is captured by reference and must outlive the task.
    auto task = panel.runPanelRequest<Json>([&panel, endpoint] {
        return runEndpoint<Json>(panel, endpoint, [](const Json& body) {
            // Dereferenced without a test: the success rule above has to have found an object
            // under "data" first, and find relies on that too.
            Json data = *bodyMember(body, "data");
            if (const auto it = data.find("email_whitelist_suffix"); it != data.end())
                *it = normaliseEmailWhitelist(*it);
            return data;
        });
    });
    Json config = co_await task;
    co_return config;
}

}  // namespace corvanta::account
