#pragma once
// The panel operations on the account itself: sign-in, registration, the
// e-mail code, password reset and change, the user's record, statistics
// and the public configuration. Each fails with one user text (see each).
//
//   PanelApiService& panel = initPanelApiService();
//   Json data = co_await postLogin(panel, email, password);   // the token is kept on the way
//   UserInfoResponse info = co_await fetchUserInfo(panel);
//   SubscribeResponse sub = co_await panel.getSubscribeInfo(); // never fetchSubscribe directly

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "account/panel_api_service.h"
#include "account/records/account_records.h"
#include "base/json.h"

namespace corvanta::account {

// Checks the e-mail (trimmed) and the password (as typed, at least 6
// characters) before sending; the answer's "data" object, its "auth_data"
// kept as the token. Fails with a TextError only, loginFailed in front of
// anything that is not already a text.
QCoro::Task<base::Json> postLogin(PanelApiService& panel, QString email, QString password);
// The whole answer; no e-mail code is sent as an empty "email_code".
QCoro::Task<base::Json> postRegister(PanelApiService& panel, QString email, std::optional<QString> emailCode,
                                     QString inviteCode, QString password);
// The answer's "data".
QCoro::Task<base::Json> sendEmailVerify(PanelApiService& panel, QString email);
// The answer's "data"; the server's refusal is logged (its text only).
QCoro::Task<base::Json> postForgetPassword(PanelApiService& panel, QString email, QString emailCode,
                                           QString password);
// True once the panel answered "data": true; needs the token.
QCoro::Task<bool> postChangePassword(PanelApiService& panel, QString oldPassword, QString newPassword);
QCoro::Task<UserInfoResponse> fetchUserInfo(PanelApiService& panel);
// At least three integers, or nothing for every failure (no token included).
QCoro::Task<std::optional<std::vector<std::int64_t>>> fetchUserStat(PanelApiService& panel);
// The "data" object, "email_whitelist_suffix" as non-empty "@"-prefixed
// texts; runs under the limiter, and transport errors reach the caller as
// they are.
QCoro::Task<base::Json> fetchGuestConfig(PanelApiService& panel);

// The whitelist as the registration page matches it.
base::Json normaliseEmailWhitelist(const base::Json& suffixes);

namespace detail {
// The request PanelApiService::getSubscribeInfo shares; call that instead.
// A "data" that is no object, or a "plan" that is neither null nor an
// object, is refused: the sync would read it as "no plan" and delete the
// subscription profile.
QCoro::Task<SubscribeResponse> fetchSubscribe(PanelApiService& panel);
}  // namespace detail

}  // namespace corvanta::account
