// Failure texts: what an exception shows and how a localised prefix joins it.

#include <stdexcept>

#include <gtest/gtest.h>

#include "commerce/failure_text.h"
#include "l10n/locale.h"
#include "l10n/message_loader.h"
#include "shell/text_error.h"

using namespace corvanta;
using namespace corvanta::commerce;
using namespace Qt::StringLiterals;

// The prefix counts only with the blank after its colon, and it goes wherever it stands: twice at
// the start, or behind "request: ". "Exception:no blank" stays whole.
TEST(FailureText, RemovesEveryExceptionPrefix)
{
    EXPECT_EQ(withoutExceptionPrefix(u"Exception: Exception: timed out"_s), u"timed out"_s);
    EXPECT_EQ(withoutExceptionPrefix(u"request: Exception: refused"_s), u"request: refused"_s);
    EXPECT_EQ(withoutExceptionPrefix(u"Exception:no blank"_s), u"Exception:no blank"_s);
}

TEST(FailureText, TextOfEachKindOfFailure)
{
    EXPECT_EQ(failureText(std::make_exception_ptr(shell::TextError(u"余额不足"_s))), u"余额不足"_s);
    // failureText leaves the text of what() as it is, so the exception prefix stays here;
    // withoutExceptionPrefix is a step of its own.
    EXPECT_EQ(failureText(std::make_exception_ptr(std::runtime_error("Exception: socket closed"))),
        u"Exception: socket closed"_s);
    EXPECT_EQ(failureText(std::make_exception_ptr(u"plain"_s)), u"plain"_s);
    // A thrown int carries no text and gets the fixed words, while a null pointer means no failure
    // and gives an empty string.
    EXPECT_EQ(failureText(std::make_exception_ptr(42)), u"unknown error"_s);
    EXPECT_EQ(failureText(nullptr), u""_s);
}

TEST(FailureText, JoinsEveryTablesPrefixWithOneColon)
{
    const struct {
        const char* locale;
        QString joined;
    } cases[] = {
        {"en", u"Failed to get order info: timed out"_s},
        {"ja", u"注文情報取得失敗: timed out"_s},
        {"ko", u"주문 데이터 가져오기 실패: timed out"_s},
        {"ru", u"Ошибка заказа: timed out"_s},
        {"vi", u"Lấy thông tin đơn hàng thất bại: timed out"_s},
        {"zh_CN", u"获取订单数据失败: timed out"_s},
        {"zh_TW", u"獲取訂單數據失敗: timed out"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const auto messages = l10n::loadLocalizedMessages(*l10n::parseLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(joinFailure(messages.failedGetOrderInfo(), u"timed out"_s), c.joined);
    }
    // The result is dropped: the call is there to leave English loaded after the loop's last
    // table, zh_TW.
    l10n::loadLocalizedMessages(*l10n::parseLocale(u"en"_s));

    // The prefix loses its trailing blanks and one colon, ASCII or full-width, before ": " is
    // added. "Failed ::  " thus becomes "Failed :" and then "Failed :: x". An empty prefix still
    // gets the colon.
    EXPECT_EQ(joinFailure(u"失败："_s, u"x"_s), u"失败: x"_s);
    EXPECT_EQ(joinFailure(u"Failed ::  "_s, u"x"_s), u"Failed :: x"_s);
    EXPECT_EQ(joinFailure(u""_s, u"x"_s), u": x"_s);
}
