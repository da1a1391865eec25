// The chat page frame: the shell in and out of a page scaffold, the load
// layers with their retry counts and automatic reloads on the virtual
// clock, the guard once closed, and the texts the pages send.

#include <QLabel>

#include "chat_test_support.h"
#include "commerce/chat/chat_page_shell.h"
#include "commerce/chat/chat_states.h"
#include "support/virtual_clock.h"
#include "widgets/button.h"
#include "widgets/page_scaffold.h"
#include "widgets/text_label.h"

namespace corvanta::commerce::test {
namespace {

using namespace std::chrono_literals;

TEST(ChatPageShellTest, OnlyOutsideAPageScaffoldItHasItsOwnTitledBar)
{
    // The shell has no parent here, so the unique_ptr on the next line has to own it.
    auto* outside = new ChatPageShell(new QLabel(QStringLiteral("body")));
    std::unique_ptr<QWidget> own(outside);
    ASSERT_NE(outside->ownAppBar(), nullptr);
    auto* title = qobject_cast<QLabel*>(outside->ownAppBar()->titleWidget());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Online customer service"));

    widgets::PageScaffoldOptions options;
    options.title = QStringLiteral("Online customer service");
    auto* inside = new ChatPageShell(new QLabel(QStringLiteral("body")));
    // The scaffold takes the shell in as its body and becomes its owner, so no smart pointer may
    // hold the shell while it is inside.
    options.body = inside;
    widgets::PageScaffold scaffold(std::move(options));
    EXPECT_EQ(inside->ownAppBar(), nullptr);
    EXPECT_EQ(inside->findChildren<widgets::AppBar*>().size(), 0);
    // Exactly one bar in the whole tree, the scaffold's own, so the title is not shown twice.
    EXPECT_EQ(scaffold.findChildren<widgets::AppBar*>().size(), 1);

    // Taken out of the scaffold again: its own bar comes back.
    inside->setParent(nullptr);
    // Taken out of the scaffold, the shell has no owner any more, so this pointer takes it over.
    // Creating it before the setParent() call would have given the shell two owners.
    std::unique_ptr<QWidget> loose(inside);
    EXPECT_NE(inside->ownAppBar(), nullptr);
}

// Runs the load layers without loading any address: the factory makes web views but nothing
// connects to them, so errors come only from the tests' own calls. Time passes only when a test
// advances the clock.
class ChatLayersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory runs once for the first load and once for each reload or retry, so made
        // counts the web views created so far.
        layers = std::make_unique<ChatLoadLayers>([this](QWidget* parent) {
            ++made;
            return createChatWebView({}, parent);
        });
        layers->resize(680, 580);
        layers->show();
        layers->start();
    }

    QString buttonText() const { return layers->retryButton()->text(); }
    bool buttonShown() const { return !layers->retryButton()->isHidden(); }

    // Declared before the layers and therefore destroyed after them, so the clock is there for the
    // layers' whole life, including their timers.
    corvanta::test::VirtualClock clock;
    int made = 0;
    std::unique_ptr<ChatLoadLayers> layers;
};

TEST_F(ChatLayersTest, ErrorsCountUpToThreeReloadsAfterTwoFourAndSixSeconds)
{
    EXPECT_EQ(made, 1);
    EXPECT_EQ(layers->state(), ChatLoadingState::loading);
    EXPECT_FALSE(layers->loadingLayer()->isHidden());

    // One failure and what has to follow it: the count after the error, the delay until the
    // automatic reload and the label of the button.
    struct Step {
        int attempts;
        std::chrono::milliseconds wait;
        const char* button;  // none: no button
    };
    // The wait is two seconds times the count: 1 gives 2000 ms, 2 gives 4000 ms and 3 gives 6000
    // ms. The label names the next attempt, so a count of 1 reads "Retry (2/3)". At a count of 3
    // there is no next one and the button is hidden, yet the automatic reload still runs.
    const std::vector<Step> steps{{1, 2000ms, "Retry (2/3)"}, {2, 4000ms, "Retry (3/3)"}, {3, 6000ms, nullptr}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.attempts);
        layers->handleLoadError(QStringLiteral("加载错误 (ConnectionErrorDomain): refused"));
        EXPECT_EQ(layers->state(), ChatLoadingState::error);
        EXPECT_EQ(layers->reloadAttempts(), s.attempts);
        // An error drops the web view, so code that runs after a failure must expect a null
        // pointer here until the reload has made a new one.
        EXPECT_EQ(layers->webView(), nullptr);
        EXPECT_FALSE(layers->errorView()->isHidden());
        EXPECT_TRUE(layers->loadingLayer()->isHidden());
        EXPECT_EQ(layers->errorLabel()->text(), QStringLiteral("加载错误 (ConnectionErrorDomain): refused"));
        EXPECT_EQ(buttonShown(), s.button != nullptr);
        if (s.button) {
            EXPECT_EQ(buttonText(), QString::fromUtf8(s.button));
        }
        const int before = made;
        // Stops one millisecond short, for example at 1999 of 2000 ms, and then goes on by one.
        // This pins the delay exactly instead of showing only that a reload happens at some time.
        clock.advance(s.wait - 1ms);
        EXPECT_EQ(layers->state(), ChatLoadingState::error);
        clock.advance(1ms);
        EXPECT_EQ(layers->state(), ChatLoadingState::loading);
        EXPECT_EQ(made, before + 1);
        EXPECT_NE(layers->webView(), nullptr);
        // An automatic reload keeps the count. If it went back to zero, a server that is down
        // would be asked again without end.
        EXPECT_EQ(layers->reloadAttempts(), s.attempts);
    }
    // At three: the error stays, no reload scheduled, no button.
    layers->handleLoadError(QStringLiteral("again"));
    // The count stops at its limit instead of going to 4.
    EXPECT_EQ(layers->reloadAttempts(), 3);
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_FALSE(buttonShown());

    // Without a text: the loadingFailed text.
    layers->retry();
    // retry() works even while its button is hidden, and it is what sets the count back to zero.
    EXPECT_EQ(layers->reloadAttempts(), 0);
    EXPECT_EQ(layers->state(), ChatLoadingState::loading);
    // Setting the state directly shows the error view without counting an attempt, so the label
    // offers the first of three and the text falls back to the general one.
    layers->setState(ChatLoadingState::error);
    EXPECT_EQ(layers->errorLabel()->text(), QStringLiteral("Loading failed"));
    EXPECT_EQ(buttonText(), QStringLiteral("Retry (1/3)"));
}

TEST_F(ChatLayersTest, TheRetryButtonStartsOverAndAFilteredOrClosedReloadDoesNothing)
{
    // The filter is asked with the number of the attempt. This one allows the automatic reloads
    // after the first and second error and refuses the one after the third.
    layers->setAutoReloadFilter([](int attempt) { return attempt <= 2; });
    layers->handleLoadError(QStringLiteral("a"));
    QTest::mouseClick(layers->retryButton(), Qt::LeftButton);
    EXPECT_EQ(layers->state(), ChatLoadingState::loading);
    EXPECT_EQ(layers->reloadAttempts(), 0);
    EXPECT_FALSE(layers->errorText());
    // One view from start() and one from the click.
    EXPECT_EQ(made, 2);
    // The reload scheduled before the retry is gone.
    clock.advance(10s);
    EXPECT_EQ(made, 2);

    // Ten seconds is longer than the longest wait of six, so each round surely reaches its reload.
    // The two rounds take made from 2 to 4.
    for (int i = 0; i < 2; ++i) {
        layers->handleLoadError(QStringLiteral("b"));
        clock.advance(10s);
    }
    EXPECT_EQ(made, 4);
    // The third error in a row gives attempt 3, which the filter refuses, so the error stays on
    // show and no fifth view is made.
    layers->handleLoadError(QStringLiteral("c"));
    clock.advance(10s);
    EXPECT_EQ(layers->state(), ChatLoadingState::error);
    EXPECT_EQ(made, 4);

    // Closed, or gone, with a reload pending: nothing happens.
    layers->retry();
    // The retry before it has reset the count, so this is attempt 1 again and the filter would
    // allow its reload. Only close() can be what stops it.
    layers->handleLoadError(QStringLiteral("d"));
    layers->close();
    clock.advance(10s);
    EXPECT_EQ(layers->state(), ChatLoadingState::error);
    // After close() a retry by hand is ignored as well, and the state stays at error.
    layers->retry();
    EXPECT_EQ(layers->state(), ChatLoadingState::error);
    layers.reset();
    clock.advance(10s);
}

TEST(ChatTexts, StatesAndAccountValues)
{
    EXPECT_EQ(chatLoadingStateText(ChatLoadingState::initial), QStringLiteral("ChatLoadingState.initial"));
    EXPECT_EQ(chatLoadingStateText(ChatLoadingState::error), QStringLiteral("ChatLoadingState.error"));
    EXPECT_EQ(loadingStateText(LoadingState::loading), QStringLiteral("LoadingState.loading"));
    EXPECT_EQ(loadingStateText(LoadingState::loaded), QStringLiteral("LoadingState.loaded"));
    // The amount is given in hundredths, so 1234 becomes 12.34.
    EXPECT_EQ(chatMoneyText(1234), QStringLiteral("¥12.34"));
    EXPECT_EQ(chatPlatformText(), QStringLiteral("macOS"));

    // 1024 to the third power, the number of bytes the texts count as one GB.
    constexpr std::int64_t gb = 1073741824;
    struct Case {
        std::int64_t u, d, quota;
        const char *used, *remaining, *percent;
    };
    // Used is u plus d, remaining is the quota minus used and may fall below zero, and the
    // percentage is used over quota, or 0.00% when the quota is zero. Halves round away from zero:
    // a quarter and an eighth of a GB make 0.375, shown as 0.38, and the remaining 0.625 is shown
    // as 0.63. In the last row used is 2^62 bytes, and that times 100 no longer fits in 64 bits.
    const std::vector<Case> cases{
        {0, 0, 0, "0.00 GB", "0.00 GB", "0.00%"},
        {gb, 0, 0, "1.00 GB", "-1.00 GB", "0.00%"},
        {gb / 2, gb, gb, "1.50 GB", "-0.50 GB", "150.00%"},
        {gb / 4, gb / 8, gb, "0.38 GB", "0.63 GB", "37.50%"},
        {1, 0, 3 * gb, "0.00 GB", "3.00 GB", "0.00%"},
        // Past 64 bits in the product: still exact.
        {std::int64_t(1) << 61, std::int64_t(1) << 61, std::int64_t(1) << 62, "4294967296.00 GB", "0.00 GB", "100.00%"},
    };
    for (const Case& c : cases) {
        account::SubscribeInfo info;
        info.u = c.u;
        info.d = c.d;
        info.transferEnable = c.quota;
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(chatUsedTrafficText(info), QString::fromUtf8(c.used));
        EXPECT_EQ(chatRemainingTrafficText(info), QString::fromUtf8(c.remaining));
        EXPECT_EQ(chatUsagePercentText(info), QString::fromUtf8(c.percent));
    }
}

}  // namespace
}  // namespace corvanta::commerce::test
