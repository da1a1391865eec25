/*
 * Wraps the panel's /user/ routes for orders, plans, coupons, gift cards, invites, commissions,
 * knowledge, notices, tickets and traffic in coroutines that give typed results. Most functions
 * fill a PanelEndpoint with the request, its localized error texts and sometimes a success
 * predicate, then hand it to runEndpoint with a reader that turns the JSON body into the result.
 * fetchPlans and fetchPlanDetail send their own request and judge the answer themselves; getPlans
 * and getPlanDetail run them through runPanelRequest. Refusals leave as exceptions, usually a
 * TextError with words for the page. No state is kept here between calls, but the PanelApiService
 * is held by reference across suspensions, so it must outlive every task.
 */
#include "account/commerce_endpoints.h"

#include <climits>

#include "account/panel_endpoint.h"
#include "account/records/json_coerce.h"
#include "base/log.h"
#include "base/record_json.h"
#include "l10n/localized_messages.h"
#include "shell/api_error.h"
#include "shell/text_error.h"

namespace corvanta::account {

namespace {

using base::Json;
using shell::HttpResponse;
using shell::TextError;

// A response without a body becomes JSON null, so callers need not test the optional first. The
// body comes back by value: keep it in a named local while using pointers that bodyMember found in
// it.
Json bodyOf(const HttpResponse& response)
{
    return response.data.value_or(Json());
}

// The status must be exactly 200, so a 201 with data still gives false. The optional is tested
// before it is dereferenced.
bool okWithData(const HttpResponse& response)
{
    return response.statusCode == 200 && response.data && bodyMember(*response.data, "data");
}

// Rule M2: the server's message also wins over a status other than 200.
bool ruleM2(const HttpResponse& response)
{
    // Held in a local because message below points into it.
    const Json body = bodyOf(response);
    // A 400 with {"message":"x"} throws "x", and a 400 without a message returns false. On a 200
    // the message is passed over, and the presence of data alone decides.
    if (const Json* message = bodyMember(body, "message"); message && response.statusCode != 200)
        throw TextError(shell::jsonTextForm(*message));
    return okWithData(response);
}

// The layered reads: the status, then a body at all, then rule M.
std::function<bool(const HttpResponse&)> layered(QString emptyResponse)
{
    // The text is captured by copy because the predicate is called after this function has
    // returned and its parameter is gone.
    return [emptyResponse](const HttpResponse& response) {
        // The status comes first, so a 500 that also carries a message is reported as "HTTP 500"
        // and the message is not shown.
        if (response.statusCode != 200)
            throw TextError(QStringLiteral("HTTP ") + QString::number(response.statusCode));
        // A missing body and a literal JSON null count as the same empty answer. Testing this here
        // also makes the dereference below valid.
        if (!response.data || response.data->is_null())
            throw TextError(emptyResponse);
        // A message beside data is no error: {"message":"ok","data":{}} passes, while
        // {"message":"no"} throws "no". A body with neither member passes too, which is why the
        // invite and knowledge readers look for data again.
        const Json* message = bodyMember(*response.data, "message");
        if (message && !bodyMember(*response.data, "data"))
            throw TextError(shell::jsonTextForm(*message));
        return true;
    };
}

// true/false as they are, "true" in any case, integers other than 0.
bool booleanAnswer(const Json& data)
{
    if (data.is_boolean())
        return data.get<bool>();
    if (data.is_string())
        return QString::fromStdString(data.get_ref<const std::string&>())
                   .compare(QLatin1String("true"), Qt::CaseInsensitive)
            == 0;
    // Covers signed and unsigned integers: 1 and 2 give true, 0 gives false. A number written as
    // 1.0 is a float and falls through to false.
    if (data.is_number_integer())
        return data != Json(0);
    // Null, floats, arrays and objects mean "no" instead of raising an error, so an unexpected
    // answer is never taken as success.
    return false;
}

// Unlike booleanAnswer, this applies no leniency of its own; the value goes to base::fromJson as
// it came. The ticket operations use it.
bool strictBoolean(const Json& data)
{
    return base::fromJson<bool>(data);
}

// Reads a JSON array element by element, keeping its order. An exception from read abandons the
// whole list, so callers never see a partial one. T is deduced when a plain function is passed; a
// lambda needs it spelled out, as in fetchNotices.
template <typename T> std::vector<T> listOf(const Json& data, T (*read)(const Json&))
{
    // Anything but an array is an error, not an empty list: an object yields "expected array, got
    // object". The path names data, so use this for that member or adjust the path.
    if (!data.is_array())
        throw base::RecordError(
            base::JsonPath { nullptr, "data" }, "expected array, got " + std::string(data.type_name()));
    std::vector<T> out;
    out.reserve(data.size());
    for (const Json& element : data)
        out.push_back(read(element));
    return out;
}

FormFields form(std::initializer_list<std::pair<QString, QString>> fields)
{
    return FormFields(fields);
}

// QString::number ignores the user's locale, so 1234567 is sent as "1234567" without group
// separators.
QString number(std::int64_t value)
{
    return QString::number(value);
}

// Shared by fetchPaymentMethods and fetchWithdrawConfig, which send this content type although
// they set no form fields.
const shell::HttpHeaders formContentType { { "Content-Type", "application/x-www-form-urlencoded" } };

// For the operations that raise the not-signed-in text past the catch-all.
QCoro::Task<bool> signedIn(PanelApiService& panel)
{
    auto reading = panel.readAuthToken();
    const std::optional<QString> token = co_await reading;
    // Presence alone counts; the token's content is not examined.
    co_return token.has_value();
}

}  // namespace

// JSON null becomes an empty text here, so callers can test for emptiness without knowing how
// jsonTextForm prints null.
QString CheckoutAnswer::dataText() const
{
    return data.is_null() ? QString() : shell::jsonTextForm(data);
}

// No success predicate is set, so runEndpoint applies its own judgement. The reader is given the
// whole body, not just its data member.
QCoro::Task<OrderResponse> fetchOrders(PanelApiService& panel)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .path = QStringLiteral("/user/order/fetch"),
        .notSignedIn = m.notLoggedInCannotGetOrder(),
        .serverError = m.getOrderDataFailedServerError(),
        .fallback = m.getOrderDataFailed(),
    };
    auto task = runEndpoint<OrderResponse>(panel, std::move(endpoint), orderResponseFromJson);
    OrderResponse orders = co_await task;
    co_return orders;
}

// Gives the text form of the answer's data, which is the trade number. The arguments are taken by
// value so that the coroutine owns them while it is suspended; references to a caller's
// temporaries could dangle.
QCoro::Task<QString> saveOrder(
    PanelApiService& panel, std::int64_t planId, QString period, std::optional<QString> couponCode)
{
    const l10n::LocalizedMessages m;
    // coupon_code is always part of the form; without a coupon it goes out with an empty value.
    PanelEndpoint endpoint {
        .method = "POST",
        .path = QStringLiteral("/user/order/save"),
        .form = form({ { QStringLiteral("period"), period }, { QStringLiteral("plan_id"), number(planId) },
            { QStringLiteral("coupon_code"), couponCode.value_or(QString()) } }),
        .notSignedIn = m.notLoggedInCannotCreateOrder(),
        .serverError = m.createOrderFailedServerError(),
        .fallback = std::nullopt,  // below: a client error has its own text
        .success = ruleM2,
    };
    // Both handlers store the exception to raise and the success path leaves through co_return, so
    // the rethrow at the end is reached only after a failure. std::rethrow_exception must not get
    // a null pointer, so a new handler has to assign this too.
    std::exception_ptr failure;
    try {
        auto task = runEndpoint<QString>(
            panel, std::move(endpoint), [](const Json& body) { return shell::jsonTextForm(bodyData(body)); });
        QString tradeNo = co_await task;
        co_return tradeNo;
    } catch (const shell::HttpError&) {
        // HttpError has to be caught before the catch-all, which would otherwise give it the
        // general text instead of the network one.
        failure = std::make_exception_ptr(TextError(m.createOrderFailedNetwork()));
    } catch (...) {
        // Everything else lands here, including the TextError that ruleM2 throws with the server's
        // message. formatApiError decides the final exception, with createOrderFailed as the text
        // supplied.
        failure = shell::formatApiError(std::current_exception(), m.createOrderFailed());
    }
    std::rethrow_exception(failure);
}

// Starts payment of an order and returns the data with a type number. It reads the token itself
// because it sets the Authorization header by hand. A missing token is not raised here: the header
// stays unset and the notSignedIn text travels with the endpoint.
QCoro::Task<CheckoutAnswer> checkoutOrder(PanelApiService& panel, QString tradeNo, std::int64_t methodId)
{
    const l10n::LocalizedMessages m;
    auto reading = panel.readAuthToken();
    const std::optional<QString> token = co_await reading;
    PanelEndpoint endpoint {
        .method = "POST",
        .path = QStringLiteral("/user/order/checkout"),
        .form = form({ { QStringLiteral("trade_no"), tradeNo }, { QStringLiteral("method"), number(methodId) } }),
        .notSignedIn = m.notLoggedInCannotSubmitPayment(),
        .serverError = m.submitPaymentFailedServerError(),
        .fallback = m.submitPaymentFailed(),
        .success = ruleM2,
    };
    // The token itself, as the interceptor sets it: one header goes out,
    // and the client drops it on a redirect to another origin.
    if (token)
        endpoint.headers = { { "Authorization", token->toUtf8() } };
    // The reader keeps data as raw JSON, since its shape is not checked here, and reduces type to
    // an int.
    auto task = runEndpoint<CheckoutAnswer>(panel, std::move(endpoint), [](const Json& body) {
        CheckoutAnswer answer;
        answer.data = bodyData(body);
        const Json* type = bodyMember(body, "type");
        // type may arrive as a number or as numeric text, so 0 and "0" are both candidates. For
        // any other JSON kind this stays empty.
        std::optional<std::int64_t> kind;
        if (type && type->is_number())
            kind = readJsonIntOrNull(*type);
        else if (type && type->is_string())
            kind = parseJsonIntText(type->get_ref<const std::string&>());
        // The range is checked while the value is still 64 bits wide, before the narrowing cast. A
        // type of 2 stays 2; a missing or unreadable type, or 5000000000, which does not fit an
        // int, becomes 1.
        answer.type = kind && *kind >= INT_MIN && *kind <= INT_MAX ? static_cast<int>(*kind) : 1;
        return answer;
    });
    CheckoutAnswer answer = co_await task;
    co_return answer;
}

// Returns the server's status number untouched; giving it a meaning is left to the caller.
QCoro::Task<std::int64_t> checkOrderStatus(PanelApiService& panel, QString tradeNo)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .path = QStringLiteral("/user/order/check"),
        .query = { { QStringLiteral("trade_no"), tradeNo } },
        .notSignedIn = m.notLoggedInCannotCheckOrderStatus(),
        .serverError = m.checkOrderStatusFailedServerError(),
        .fallback = m.checkOrderStatusFailed(),
    };
    auto task = runEndpoint<std::int64_t>(panel, std::move(endpoint), [](const Json& body) {
        // The path is passed along so that a decoding error names the data member.
        return base::readJson<std::int64_t>(bodyData(body), base::JsonPath { nullptr, "data" });
    });
    const std::int64_t status = co_await task;
    co_return status;
}

// Judged by ruleM2, so on a status other than 200 a message from the server is thrown as it
// stands. The order is then read from data alone, not from the whole body.
QCoro::Task<OrderDetail> fetchOrderDetail(PanelApiService& panel, QString tradeNo)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .path = QStringLiteral("/user/order/detail"),
        .query = { { QStringLiteral("trade_no"), tradeNo } },
        .acceptEveryStatus = true,
        .notSignedIn = m.notLoggedInCannotGetOrderDetail(),
        .serverError = m.getOrderDetailFailedServerError(),
        .fallback = m.getOrderDetailFailed(),
        .success = ruleM2,
    };
    auto task = runEndpoint<OrderDetail>(
        panel, std::move(endpoint), [](const Json& body) { return orderDetailFromJson(bodyData(body)); });
    OrderDetail detail = co_await task;
    co_return detail;
}

// A refusal can also come back as a plain false, because booleanAnswer maps unexpected data to
// false. Callers must check the result and not rely on exceptions alone.
QCoro::Task<bool> cancelOrder(PanelApiService& panel, QString tradeNo)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .method = "POST",
        .path = QStringLiteral("/user/order/cancel"),
        .form = form({ { QStringLiteral("trade_no"), tradeNo } }),
        .notSignedIn = m.notLoggedInCannotCancelOrder(),
        .serverError = m.cancelOrderFailed(),
        .fallback = m.cancelOrderFailed(),
    };
    auto task
        = runEndpoint<bool>(panel, std::move(endpoint), [](const Json& body) { return booleanAnswer(bodyData(body)); });
    const bool cancelled = co_await task;
    co_return cancelled;
}

// Does by hand what the other reads leave to runEndpoint: token check, request, sending and error
// text. The status is not consulted at this level; the body goes straight to the record reader.
QCoro::Task<PlanListResponse> fetchPlans(PanelApiService& panel)
{
    auto reading = panel.readAuthToken();
    const std::optional<QString> token = co_await reading;
    // Raised before the request is built, so nothing is sent without a token.
    if (!token)
        throw TextError(l10n::LocalizedMessages().notLoggedInCannotGetData());
    shell::HttpRequest request { .url = QStringLiteral("/user/plan/fetch") };
    // This path builds its own HttpRequest, so it also has to attach the cancel token itself.
    request.cancelToken = panel.ensureCancelToken();
    auto sending = panel.send(std::move(request));
    const HttpResponse response = co_await sending;
    try {
        // A missing body reaches the reader as JSON null. Just RecordError is translated below;
        // other exceptions pass through unchanged.
        co_return planListResponseFromJson(bodyOf(response));
    } catch (const base::RecordError& e) {
        // The record path goes to the log; the page says the catalogue's words.
        const PanelEndpoint unreadable { .path = QStringLiteral("/user/plan/fetch"),
            .serverError = l10n::LocalizedMessages().getPlanDetailFailedFormatError() };
        // This call has to throw: no co_return follows it, and running off the end of a coroutine
        // with a result is undefined behaviour.
        detail::unreadableAnswer(unreadable, e);
    }
}

// Uses the same route as fetchPlans, with an id in the query to pick one plan. The answer is
// sifted in order: status, presence of data, shape of data, then the record itself, with a
// separate text for each stage.
QCoro::Task<PurchasePlan> fetchPlanDetail(PanelApiService& panel, std::int64_t planId)
{
    const l10n::LocalizedMessages m;
    auto reading = panel.readAuthToken();
    const std::optional<QString> token = co_await reading;
    if (!token)
        throw TextError(m.notLoggedInCannotGetData());
    shell::HttpRequest request { .url = QStringLiteral("/user/plan/fetch"),
        .query = { { QStringLiteral("id"), number(planId) } } };
    request.cancelToken = panel.ensureCancelToken();
    auto sending = panel.send(std::move(request));
    const HttpResponse response = co_await sending;
    const Json body = bodyOf(response);
    // Chinese for "the subscription plan does not exist". It is compared with the server's message
    // character by character and is also the text shown, so translating it here would break the
    // match.
    const QString missing = QStringLiteral("订阅计划不存在");
    const Json* message = bodyMember(body, "message");
    const bool planMissing = message && shell::jsonTextForm(*message) == missing;
    // A 404 with exactly that message shows the message. A 404 with another message shows the
    // getPlanDetailFailed text followed by ": 404", and the server's words are dropped.
    if (response.statusCode != 200) {
        if (planMissing && message->is_string())
            throw TextError(missing);
        throw TextError(m.getPlanDetailFailed() + QStringLiteral(": ") + QString::number(response.statusCode));
    }
    // On a 200, data takes precedence: a message beside it is ignored. The message matters just
    // when data is missing, and then only if it is the known one.
    const Json* data = bodyMember(body, "data");
    if (!data)
        throw TextError(planMissing ? missing : m.getPlanDetailFailedFormatError());
    // An array, text or number stops here, so the record reader is handed an object.
    if (!data->is_object())
        throw TextError(m.parsePlanDetailFailed());
    co_return purchasePlanFromJson(*data);
}

QCoro::Task<PlanListResponse> getPlans(PanelApiService& panel)
{
    // runPanelRequest takes a function that makes the task, not a finished task, because a
    // coroutine that has run cannot be started again. Calling the function begins a new
    // fetchPlans.
    auto task = panel.runPanelRequest<PlanListResponse>([&panel] { return fetchPlans(panel); });
    PlanListResponse plans = co_await task;
    co_return plans;
}

QCoro::Task<PurchasePlan> getPlanDetail(PanelApiService& panel, std::int64_t planId)
{
    // The lambda is not a coroutine itself: it passes planId on as an argument, so fetchPlanDetail
    // keeps its own copy and does not depend on the lambda's captures.
    auto task = panel.runPanelRequest<PurchasePlan>([&panel, planId] { return fetchPlanDetail(panel, planId); });
    PurchasePlan plan = co_await task;
    co_return plan;
}

// Hands back the coupon as raw JSON, checked for being an object and nothing more. Callers must
// test its members before using them.
QCoro::Task<Json> checkCoupon(PanelApiService& panel, QString code, std::int64_t planId)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .method = "POST",
        .path = QStringLiteral("/user/coupon/check"),
        .form = form({ { QStringLiteral("code"), code }, { QStringLiteral("plan_id"), number(planId) } }),
        .notSignedIn = m.notLoggedInCannotCheckCoupon(),
        .serverError = m.checkCouponFailedServerError(),
        .fallback = m.checkCouponFailed(),
    };
    // Copied before std::move(endpoint) below; afterwards the endpoint's own text may have been
    // moved away, and the reader still needs it.
    const QString serverError = endpoint.serverError;
    auto task = runEndpoint<Json>(panel, std::move(endpoint), [serverError](const Json& body) {
        if (!bodyData(body).is_object())
            throw TextError(serverError);
        return bodyData(body);
    });
    Json coupon = co_await task;
    co_return coupon;
}

// Each entry of data goes through paymentMethodFromJson, and one that cannot be read fails the
// whole list.
QCoro::Task<std::vector<PaymentMethod>> fetchPaymentMethods(PanelApiService& panel)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .path = QStringLiteral("/user/order/getPaymentMethod"),
        .headers = formContentType,
        .acceptEveryStatus = true,
        .notSignedIn = m.notLoggedInCannotGetPaymentMethod(),
        .serverError = m.getPaymentMethodFailedServerError(),
        .fallback = m.getPaymentMethodFailed(),
        .success = ruleM2,
    };
    auto task = runEndpoint<std::vector<PaymentMethod>>(
        panel, std::move(endpoint), [](const Json& body) { return listOf(bodyData(body), paymentMethodFromJson); });
    std::vector<PaymentMethod> methods = co_await task;
    co_return methods;
}

// The predicate does all the judging: data must be exactly JSON true, so 1 or "true" does not
// count. The reader then has nothing left to extract and returns a constant, so the result is
// never false.
QCoro::Task<bool> postRedeemGiftCard(PanelApiService& panel, QString giftCard)
{
    const l10n::LocalizedMessages m;
    // The card is sent as a JSON object, not as form fields. The doubled braces matter: the inner
    // pair with a text key makes the library build {"giftcard": ...} instead of an array.
    PanelEndpoint endpoint {
        .method = "POST",
        .path = QStringLiteral("/user/redeemgiftcard"),
        .json = Json { { "giftcard", giftCard.toStdString() } },
        .notSignedIn = m.notLoggedInCannotRedeemGiftCard(),
        .serverError = m.redeemGiftCardFailed(),
        .fallback = m.redeemGiftCardFailed(),
        .serverMessageRule = false,
        .success = [](const HttpResponse& response) { return bodyData(bodyOf(response)) == Json(true); },
    };
    auto task = runEndpoint<bool>(panel, std::move(endpoint), [](const Json&) { return true; });
    const bool redeemed = co_await task;
    co_return redeemed;
}

// The counterpart of postRedeemGiftCard for another route, with a different sign of success: the
// status member of the body and not data.
QCoro::Task<bool> postRedeemGiftCardCode(PanelApiService& panel, QString code)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .method = "POST",
        .path = QStringLiteral("/user/gift-card/redeem"),
        .json = Json { { "code", code.toStdString() } },
        .notSignedIn = m.notLoggedInCannotRedeemGiftCard(),
        .serverError = m.redeemGiftCardFailed(),
        .fallback = m.redeemGiftCardFailed(),
        .serverMessageRule = false,
        .success =
            [](const HttpResponse& response) {
                const Json body = bodyOf(response);
                const Json* status = bodyMember(body, "status");
                // Both conditions are needed: HTTP 200 and the text "success". A 200 with
                // {"status":"error","message":"used"} goes on to the next test and throws "used".
                if (response.statusCode == 200 && status && *status == Json("success"))
                    return true;
                if (const Json* message = bodyMember(body, "message"))
                    throw TextError(shell::jsonTextForm(*message));
                // Without a message there is nothing specific to say, so the refusal is left to
                // runEndpoint.
                return false;
            },
    };
    auto task = runEndpoint<bool>(panel, std::move(endpoint), [](const Json&) { return true; });
    const bool redeemed = co_await task;
    co_return redeemed;
}

// Two stages guard the record: layered judges the response as a whole, then the reader checks data
// step by step, with a separate text for each way it can be wrong.
QCoro::Task<InviteCodeResponse> fetchInviteCodes(PanelApiService& panel)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .path = QStringLiteral("/user/invite/fetch"),
        .acceptEveryStatus = true,
        .notSignedIn = m.notLoggedInCannotGetInviteCode(),
        .serverError = m.getInviteCodeFailedFormatError(),
        .fallback = m.getInviteCodeFailed(),
        .serverMessageRule = false,
        .success = layered(m.getInviteCodeFailedEmptyResponse()),
    };
    auto task = runEndpoint<InviteCodeResponse>(panel, std::move(endpoint), [](const Json& body) {
        // The reader captures nothing, so it makes its own message table instead of referring to
        // the one in the coroutine.
        const l10n::LocalizedMessages m;
        const Json* data = bodyMember(body, "data");
        if (!data)
            throw TextError(m.getInviteCodeFailedEmptyData());
        // Must precede the member test: contains() is false for anything but an object, so an
        // array would otherwise be reported as missing fields.
        if (!data->is_object())
            throw TextError(m.getInviteCodeFailedFormatError());
        // Tests presence alone; a null codes or stat still reaches the record reader.
        if (!data->contains("codes") || !data->contains("stat"))
            throw TextError(m.getInviteCodeFailedMissingFields());
        return inviteCodeResponseFromJson(*data);
    });
    InviteCodeResponse codes = co_await task;
    co_return codes;
}

// Asks the server to create a code and reports success, not the code itself; fetchInviteCodes
// reads the codes.
QCoro::Task<bool> requestInviteCodeCreation(PanelApiService& panel)
{
    const l10n::LocalizedMessages m;
    auto checking = signedIn(panel);
    const bool haveToken = co_await checking;
    if (!haveToken)
        throw TextError(m.notLoggedInCannotCreateInviteCode());
    PanelEndpoint endpoint {
        .path = QStringLiteral("/user/invite/save"),
        .acceptEveryStatus = true,
        .notSignedIn = m.notLoggedInCannotCreateInviteCode(),
        .serverError = m.createInviteCodeFailed(),
        .fallback = m.createInviteCodeFailed(),
        .serverMessageRule = false,
        .success =
            [](const HttpResponse& response) {
                const l10n::LocalizedMessages m;
                const Json body = bodyOf(response);
                const Json* message = bodyMember(body, "message");
                // Prefers the server's message to the given text and always throws. The code after
                // each call relies on that: data is dereferenced below without a second null
                // check.
                const auto refuse = [&](const QString& otherwise) {
                    throw TextError(message ? shell::jsonTextForm(*message) : otherwise);
                };
                // A 500 without a message reads "服务器错误 (500)", meaning "server error (500)". With
                // a message, the message is shown alone.
                if (response.statusCode != 200)
                    refuse(QStringLiteral("服务器错误 (") + QString::number(response.statusCode) + QStringLiteral(")"));
                // Thrown directly because a null body cannot hold a message to prefer. It comes
                // after the status test, so an empty 500 is still reported as a server error.
                if (body.is_null())
                    throw TextError(m.createInviteCodeFailedEmptyResponse());
                const Json* data = bodyMember(body, "data");
                if (!data)
                    refuse(m.createInviteCodeFailedInvalidResponse());
                // JSON compares by type as well, so 1 and "true" are refused along with false.
                if (*data != Json(true))
                    refuse(m.createInviteCodeFailed());
                return true;
            },
    };
    auto task = runEndpoint<bool>(panel, std::move(endpoint), [](const Json&) { return true; });
    const bool created = co_await task;
    co_return created;
}

QCoro::Task<CommissionRecordsResponse> fetchCommissionRecords(PanelApiService& panel)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .path = QStringLiteral("/user/invite/details"),
        .acceptEveryStatus = true,
        .notSignedIn = m.notLoggedInCannotGetCommission(),
        .serverError = m.getCommissionFailed(),
        .fallback = m.getCommissionFailed(),
        .serverMessageRule = false,
        .success = layered(m.getCommissionFailedEmptyResponse()),
    };
    // The reader takes the whole body, so unlike the invite and knowledge reads there is no
    // separate look at data here.
    auto task = runEndpoint<CommissionRecordsResponse>(panel, std::move(endpoint), commissionRecordsResponseFromJson);
    CommissionRecordsResponse records = co_await task;
    co_return records;
}

// Returns the configuration as raw JSON; the reader guarantees an object but none of its members.
QCoro::Task<Json> fetchWithdrawConfig(PanelApiService& panel)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .path = QStringLiteral("/user/comm/config"),
        .headers = formContentType,
        .acceptEveryStatus = true,
        .notSignedIn = m.notLoggedInCannotGetWithdrawConfig(),
        .serverError = m.getWithdrawConfigFailedServerError(),
        .fallback = m.getWithdrawConfigFailed(),
    };
    auto task = runEndpoint<Json>(panel, std::move(endpoint), [](const Json& body) {
        if (!bodyData(body).is_object())
            throw TextError(l10n::LocalizedMessages().getWithdrawConfigFailedFormatError());
        return bodyData(body);
    });
    Json config = co_await task;
    co_return config;
}

// Files the withdrawal through the ticket route. A false result means that the answer did not
// confirm it, so callers must check the value as well as catch exceptions.
QCoro::Task<bool> withdrawCommission(PanelApiService& panel, QString withdrawAccount, QString withdrawMethod)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .method = "POST",
        .path = QStringLiteral("/user/ticket/withdraw"),
        .form = form({ { QStringLiteral("withdraw_account"), withdrawAccount },
            { QStringLiteral("withdraw_method"), withdrawMethod } }),
        .notSignedIn = m.notLoggedInCannotSubmitWithdraw(),
        .serverError = m.submitWithdrawFailedServerError(),
        .fallback = std::nullopt,  // below: client errors have their own text
    };
    // Follows the pattern of saveOrder: each handler must fill this in before the rethrow, and
    // HttpError must stay ahead of the catch-all to keep its own text.
    std::exception_ptr failure;
    try {
        auto task = runEndpoint<bool>(
            panel, std::move(endpoint), [](const Json& body) { return booleanAnswer(bodyData(body)); });
        const bool submitted = co_await task;
        co_return submitted;
    } catch (const shell::HttpError&) {
        failure = std::make_exception_ptr(TextError(m.getApiRequestFailed()));
    } catch (...) {
        failure = shell::formatApiError(std::current_exception(), m.submitWithdrawFailed());
    }
    std::rethrow_exception(failure);
}

// The amount is sent exactly as given, with no range check or unit conversion, so the caller must
// already have it in the unit the server expects.
QCoro::Task<bool> transferCommission(PanelApiService& panel, std::int64_t amount)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .method = "POST",
        .path = QStringLiteral("/user/transfer"),
        .form = form({ { QStringLiteral("transfer_amount"), number(amount) } }),
        .notSignedIn = m.notLoggedInCannotTransfer(),
        .serverError = m.transferCommissionFailedServerError(),
        .fallback = m.transferCommissionFailed(),
    };
    auto task
        = runEndpoint<bool>(panel, std::move(endpoint), [](const Json& body) { return booleanAnswer(bodyData(body)); });
    const bool transferred = co_await task;
    // Logged just for a confirmed transfer ("commission transfer succeeded"); a false answer is
    // returned without a log line.
    if (transferred)
        base::appLog(QStringLiteral("划转佣金成功"));
    co_return transferred;
}

QCoro::Task<KnowledgeListResponse> fetchKnowledgeList(PanelApiService& panel, QString language)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .path = QStringLiteral("/user/knowledge/fetch"),
        .query = { { QStringLiteral("language"), language } },
        .acceptEveryStatus = true,
        .notSignedIn = m.notLoggedInCannotGetKnowledgeList(),
        .serverError = m.getKnowledgeListFailedFormatError(),
        .fallback = m.getKnowledgeListFailed(),
        .serverMessageRule = false,
        .success = layered(m.getKnowledgeListFailedEmptyResponse()),
    };
    auto task = runEndpoint<KnowledgeListResponse>(panel, std::move(endpoint), [](const Json& body) {
        const l10n::LocalizedMessages m;
        const Json* data = bodyMember(body, "data");
        if (!data)
            throw TextError(m.getKnowledgeListFailedEmptyData());
        // An array, empty or not, gives an empty list and no error. This must come before the
        // object test, which would reject it as a format error.
        if (data->is_array())
            return KnowledgeListResponse {};
        if (!data->is_object())
            throw TextError(m.getKnowledgeListFailedFormatError());
        // The record reader expects data inside an outer object, so it is wrapped again; other
        // members of the body are left behind.
        return knowledgeListFromJson(Json { { "data", *data } });
    });
    KnowledgeListResponse list = co_await task;
    co_return list;
}

// Shares its route with fetchKnowledgeList; the id in the query asks for a single article.
QCoro::Task<KnowledgeDetailResponse> fetchKnowledgeDetail(PanelApiService& panel, std::int64_t id, QString language)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .path = QStringLiteral("/user/knowledge/fetch"),
        .query = { { QStringLiteral("id"), number(id) }, { QStringLiteral("language"), language } },
        .acceptEveryStatus = true,
        .notSignedIn = m.notLoggedInCannotGetKnowledgeDetail(),
        .serverError = m.getKnowledgeDetailFailedFormatError(),
        .fallback = m.getKnowledgeDetailFailed(),
        .serverMessageRule = false,
        .success = layered(m.getKnowledgeDetailFailedEmptyResponse()),
    };
    auto task = runEndpoint<KnowledgeDetailResponse>(panel, std::move(endpoint), [](const Json& body) {
        const l10n::LocalizedMessages m;
        const Json* data = bodyMember(body, "data");
        if (!data)
            throw TextError(m.getKnowledgeDetailFailedEmptyData());
        // Stricter than the list read: an array here is a format error, since there is no sensible
        // empty article to return.
        if (!data->is_object())
            throw TextError(m.getKnowledgeDetailFailedFormatError());
        return knowledgeDetailFromJson(Json { { "data", *data } });
    });
    KnowledgeDetailResponse detail = co_await task;
    co_return detail;
}

QCoro::Task<std::vector<Json>> fetchNotices(PanelApiService& panel)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .path = QStringLiteral("/user/notice/fetch"),
        .notSignedIn = m.notLoggedInCannotGetNotice(),
        .serverError = m.getNoticeFailedServerError(),
        .fallback = m.getNoticeFailed(),
    };
    auto task = runEndpoint<std::vector<Json>>(panel, std::move(endpoint), [](const Json& body) {
        // Json is named explicitly because a lambda converts to the function pointer parameter but
        // cannot be used to deduce T.
        return listOf<Json>(bodyData(body), [](const Json& notice) {
            // Notices stay raw JSON, so this is their one check. A single entry that is not an
            // object fails the whole list.
            if (!notice.is_object())
                throw base::RecordError(base::JsonPath { nullptr, "notice" }, "expected object");
            return notice;
        });
    });
    std::vector<Json> notices = co_await task;
    co_return notices;
}

QCoro::Task<std::vector<Ticket>> fetchTickets(PanelApiService& panel)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .path = QStringLiteral("/user/ticket/fetch"),
        .notSignedIn = m.notLoggedInCannotGetTicketList(),
        .serverError = m.getTicketListFailedServerError(),
        .fallback = m.getTicketListFailed(),
    };
    auto task = runEndpoint<std::vector<Ticket>>(
        panel, std::move(endpoint), [](const Json& body) { return listOf(bodyData(body), ticketFromJson); });
    std::vector<Ticket> tickets = co_await task;
    co_return tickets;
}

// Same route as fetchTickets, but with an id, and data is then read as one ticket instead of an
// array.
QCoro::Task<Ticket> fetchTicketDetail(PanelApiService& panel, std::int64_t id)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .path = QStringLiteral("/user/ticket/fetch"),
        .query = { { QStringLiteral("id"), number(id) } },
        .notSignedIn = m.notLoggedInCannotGetTicketDetail(),
        .serverError = m.getTicketDetailFailedServerError(),
        .fallback = m.getTicketDetailFailed(),
    };
    auto task = runEndpoint<Ticket>(
        panel, std::move(endpoint), [](const Json& body) { return ticketFromJson(bodyData(body)); });
    Ticket ticket = co_await task;
    co_return ticket;
}

// ruleM2 lets the server explain a refusal in its own words; a 200 is then decided by data, read
// through strictBoolean.
QCoro::Task<bool> replyTicket(PanelApiService& panel, std::int64_t id, QString message)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .method = "POST",
        .path = QStringLiteral("/user/ticket/reply"),
        .form = form({ { QStringLiteral("id"), number(id) }, { QStringLiteral("message"), message } }),
        .notSignedIn = m.notLoggedInCannotReplyTicket(),
        .serverError = m.replyTicketFailedServerError(),
        .fallback = m.replyTicketFailed(),
        .success = ruleM2,
    };
    auto task
        = runEndpoint<bool>(panel, std::move(endpoint), [](const Json& body) { return strictBoolean(bodyData(body)); });
    const bool replied = co_await task;
    co_return replied;
}

// Sets no success predicate, unlike replyTicket and saveTicket, so runEndpoint's own judgement
// applies before data is read.
QCoro::Task<bool> postCloseTicket(PanelApiService& panel, std::int64_t id)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .method = "POST",
        .path = QStringLiteral("/user/ticket/close"),
        .form = form({ { QStringLiteral("id"), number(id) } }),
        .notSignedIn = m.notLoggedInCannotCloseTicket(),
        .serverError = m.closeTicketFailedServerError(),
        .fallback = m.closeTicketFailed(),
    };
    auto task
        = runEndpoint<bool>(panel, std::move(endpoint), [](const Json& body) { return strictBoolean(bodyData(body)); });
    const bool closed = co_await task;
    co_return closed;
}

// Opens a ticket and reports whether it was accepted, not its id. Subject, level and message go
// out unchecked, so any limits are for the caller or the server to enforce.
QCoro::Task<bool> saveTicket(PanelApiService& panel, QString subject, std::int64_t level, QString message)
{
    const l10n::LocalizedMessages m;
    PanelEndpoint endpoint {
        .method = "POST",
        .path = QStringLiteral("/user/ticket/save"),
        .form = form({ { QStringLiteral("subject"), subject }, { QStringLiteral("level"), number(level) },
            { QStringLiteral("message"), message } }),
        .notSignedIn = m.notLoggedInCannotCreateTicket(),
        .serverError = m.createTicketFailedServerError(),
        .fallback = m.createTicketFailed(),
        .success = ruleM2,
    };
    auto task
        = runEndpoint<bool>(panel, std::move(endpoint), [](const Json& body) { return strictBoolean(bodyData(body)); });
    const bool created = co_await task;
    co_return created;
}

QCoro::Task<std::vector<TrafficLog>> fetchTrafficLog(PanelApiService& panel)
{
    const l10n::LocalizedMessages m;
    auto checking = signedIn(panel);
    const bool haveToken = co_await checking;
    // Raised outside runEndpoint, so the not-signed-in text reaches the caller as it is.
    if (!haveToken)
        throw TextError(m.notLoggedInCannotGetTrafficLog());
    PanelEndpoint endpoint {
        .path = QStringLiteral("/user/stat/getTrafficLog"),
        .notSignedIn = m.notLoggedInCannotGetTrafficLog(),
        .serverError = m.getTrafficLogFailed(),
        .fallback = m.getTrafficLogFailed(),
        .serverMessageRule = false,
        .success =
            [](const HttpResponse& response) {
                const Json body = bodyOf(response);
                // data wins over everything: the status is not looked at here, and a message
                // beside data is ignored. An empty array is enough, and gives an empty log. The
                // message is thrown when data is missing.
                if (bodyMember(body, "data"))
                    return true;
                if (const Json* message = bodyMember(body, "message"))
                    throw TextError(shell::jsonTextForm(*message));
                return false;
            },
    };
    auto task = runEndpoint<std::vector<TrafficLog>>(
        panel, std::move(endpoint), [](const Json& body) { return listOf(bodyData(body), trafficLogFromJson); });
    std::vector<TrafficLog> log = co_await task;
    co_return log;
}

}  // namespace corvanta::account
