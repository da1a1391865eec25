// A failure passes two layers: the panel endpoint puts its fallback before
// the detail (formatApiError), then the page puts its own prefix before that
// (joinFailure). The page must not say the same words twice.

#include <gtest/gtest.h>

#include "commerce/failure_text.h"
#include "l10n/locale.h"
#include "l10n/message_loader.h"
#include "shell/api_error.h"
#include "shell/http_client.h"
#include "shell/text_error.h"

using namespace corvanta;
using namespace corvanta::commerce;
using namespace Qt::StringLiterals;

namespace {

QString endpointText(const std::exception_ptr& failure, const QString& fallback)
{
    return failureText(shell::formatApiError(failure, fallback));
}

// The prefix's words, as the page says them.
QString wordsOf(QString prefix)
{
    prefix = prefix.trimmed();
    if (prefix.endsWith(u':') || prefix.endsWith(u'：'))
        prefix.chop(1);
    return prefix;
}

}  // namespace

TEST(FailurePrefix, APageSaysTheEndpointsWordsOnceInEveryTable)
{
    for (const char* locale : {"en", "ja", "ko", "ru", "vi", "zh_CN", "zh_TW"}) {
        SCOPED_TRACE(locale);
        const auto m = l10n::loadLocalizedMessages(*l10n::parseLocale(QString::fromLatin1(locale)));
        const struct {
            QString prefix;  // the endpoint's fallback and the page's prefix
            std::exception_ptr failure;
            QString shown;  // what the page shows
        } cases[] = {
            {m.cancelOrderFailed(),
                std::make_exception_ptr(shell::HttpError(shell::HttpErrorKind::connectionError, u"refused"_s)),
                wordsOf(m.cancelOrderFailed()) + u": refused"_s},
            // A prefix ending in a colon is joined by one colon, not two.
            {m.checkOrderStatusFailed(), std::make_exception_ptr(shell::TextError(u"busy"_s)),
                wordsOf(m.checkOrderStatusFailed()) + u": busy"_s},
            // The server-error text of cancelOrder is the fallback itself.
            {m.cancelOrderFailed(), std::make_exception_ptr(shell::TextError(m.cancelOrderFailed())),
                wordsOf(m.cancelOrderFailed())},
            {m.checkOrderStatusFailed(),
                std::make_exception_ptr(shell::TextError(m.checkOrderStatusFailedServerError())),
                joinFailure(m.checkOrderStatusFailed(), m.checkOrderStatusFailedServerError())},
            // The panel's own message, raised unchanged, keeps the prefix.
            {m.cancelOrderFailed(),
                std::make_exception_ptr(shell::ServerMessageError(base::Json("order already paid"))),
                wordsOf(m.cancelOrderFailed()) + u": order already paid"_s},
        };
        for (const auto& c : cases) {
            const QString shown = joinFailure(c.prefix, endpointText(c.failure, c.prefix));
            EXPECT_EQ(shown, c.shown);
            EXPECT_EQ(shown.count(wordsOf(c.prefix)), 1) << shown.toStdString();
        }
    }
    l10n::loadLocalizedMessages(*l10n::parseLocale(u"en"_s));
}

TEST(FailurePrefix, OnlyTheWholeWordsBeforeAColonOrCommaCount)
{
    const struct {
        QString text;
        QString prefix;
        bool opens;
    } cases[] = {
        {u"Failed to cancel order"_s, u"Failed to cancel order"_s, true},
        {u"Failed to cancel order: busy"_s, u"Failed to cancel order"_s, true},
        {u"Failed to get order info: busy"_s, u"Failed to get order info: "_s, true},
        {u"Failed to check order status, server returned abnormal data"_s, u"Failed to check order status"_s, true},
        {u"注文状況確認失敗、サーバーが異常データを返しました"_s, u"注文状況確認失敗:"_s, true},
        {u"检查订单状态失败，服务器返回异常数据"_s, u"检查订单状态失败"_s, true},
        {u"ナレッジ一覧取得失敗：データが空です"_s, u"ナレッジ一覧取得失敗"_s, true},
        {u"Failed to get order data: busy"_s, u"Failed to get order"_s, false},
        {u"Failed to cancel orders"_s, u"Failed to cancel order"_s, false},
        {u"busy"_s, u"Failed to cancel order"_s, false},
        {u"busy"_s, u""_s, false},
        {u""_s, u": "_s, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(opensWithPrefix(c.text, c.prefix), c.opens)
            << c.text.toStdString() << " / " << c.prefix.toStdString();
    // Other words keep both, as the pages' tables give them.
    EXPECT_EQ(joinFailure(u"Order cancel failed, please try again later"_s, u"Failed to cancel order: busy"_s),
        u"Order cancel failed, please try again later: Failed to cancel order: busy"_s);
    EXPECT_EQ(joinFailure(u"Failed to cancel order"_s, u"Failed to cancel order: "_s), u"Failed to cancel order"_s);
}
