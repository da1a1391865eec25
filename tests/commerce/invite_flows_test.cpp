// The withdrawal and transfer flows and the sharing actions of a code
// against the demo panel, with the clipboard and file-picker fakes.

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "account/records/client_config.h"
#include "commerce/invite_fixture.h"
#include "commerce/qr_code_view.h"
#include "platform/app_paths.h"
#include "support/scoped_locale.h"
#include "widgets/button.h"
#include "widgets/tab_bar.h"
#include "widgets/text_field.h"

namespace corvanta::commerce {
namespace {

using namespace std::chrono_literals;
using test::InviteFixture;

// Starts each test with the page open and its first load done. Panel answers for a money flow can
// still be changed after that, because the withdrawal config is fetched on the click.
struct InviteFlows : InviteFixture {
    InvitePage* page = nullptr;
    void SetUp() override
    {
        InviteFixture::SetUp();
        page = open();
    }
    // Body of the request at index at, or of the latest one when at is negative; empty if there
    // was none. It is percent-decoded as a whole, so an & inside a value would look like a
    // separator.
    QString form(const char* path, int at = -1)
    {
        const auto all = demo.server().requestsFor(QByteArray("/api/v1") + path);
        return all.empty() ? QString() : QString::fromUtf8(QByteArray::fromPercentEncoding(all[at < 0 ? all.size() - 1 : at].body));
    }
    // Lets the 2-second window of the money flows pass.
    void pastThrottle() { clock.advance(2s); }
    // Opens the QR dialog of code XY9 and saves it, the save panel answering target.
    void saveQrAs(const QString& target)
    {
        // Queued before the click, because the picker fake answers from this list; with nothing
        // queued the save counts as cancelled.
        picker.answers.push_back(target);
        page->state()->showInviteQrDialog(QStringLiteral("XY9"));
        ASSERT_TRUE(until([this] { return dialog<InviteQrDialog>() != nullptr; }));
        dialog<InviteQrDialog>()->saveButton()->click();
        // The dialog closes after a failed save too, so this marks the end of the save and not its
        // success. Callers check the snack bar for that.
        ASSERT_TRUE(until([this] { return dialog<InviteQrDialog>() == nullptr; }));
    }
    // An empty link is not the same as no config: with an empty link a copy gives the bare code,
    // without a config it fails.
    void setConfig(QString inviteLink)
    {
        auto config = std::make_shared<account::ClientConfig>();
        config->inviteLink = std::move(inviteLink);
        account::setCurrentClientConfig(config);
    }
};

TEST_F(InviteFlows, WithdrawSendsTheTrimmedAccountAndTheChosenMethod)
{
    // Takes effect although the page is already open, since the methods are asked for when the
    // button is clicked.
    demo.state().withdrawConfig["withdraw_methods"] = {"A", "B"};
    page->withdrawButton()->click();
    ASSERT_TRUE(until([this] { return dialog<WithdrawDialog>() != nullptr; }));
    WithdrawDialog* d = dialog<WithdrawDialog>();
    EXPECT_TRUE(page->withdrawButton()->isBusy()) << "busy while the dialog is open";
    EXPECT_EQ(d->selectedMethod(), QStringLiteral("A"));

    // Blanks alone are trimmed to nothing. The error is shown in the dialog, and the turns of the
    // loop after it would let a wrongly sent request reach the panel before the count.
    d->accountField()->setText(QStringLiteral("   "));
    d->confirmButton()->click();
    EXPECT_EQ(d->accountError(), QStringLiteral("Please input the collection account"));
    spin(5);
    EXPECT_EQ(requests("/user/ticket/withdraw"), 0);
    d->accountField()->setText(QStringLiteral(" a"));
    EXPECT_FALSE(d->accountError()) << "typing clears the error";

    d->accountField()->setText(QStringLiteral("  alice@pay  "));
    d->confirmButton()->click();
    // Checked before the loop turns again, so the button must be disabled within the click itself,
    // or a second click could send the withdrawal twice.
    EXPECT_FALSE(d->confirmButton()->isEnabled()) << "one request at a time";
    ASSERT_TRUE(until([this] { return dialog<WithdrawDialog>() == nullptr; }));
    EXPECT_EQ(form("/user/ticket/withdraw"), QStringLiteral("withdraw_account=alice@pay&withdraw_method=A"));
    EXPECT_EQ(snackText(), QStringLiteral("The withdrawal application has been submitted, please wait for review"));
    // The flow ends a little after its dialog is gone; a click on a button that is still busy
    // would not test a new flow.
    ASSERT_TRUE(until([this] { return !page->withdrawButton()->isBusy(); }));

    // Without this the next click would fall into the 2-second window and be answered with
    // "Operation too frequent".
    pastThrottle();
    page->withdrawButton()->click();
    ASSERT_TRUE(until([this] { return dialog<WithdrawDialog>() != nullptr; }));
    // The second flow has a dialog of its own; the earlier pointer belongs to the closed one.
    d = dialog<WithdrawDialog>();
    d->methodField()->setCurrentIndex(1);
    d->accountField()->setText(QStringLiteral("bob"));
    d->confirmButton()->click();
    ASSERT_TRUE(until([this] { return requests("/user/ticket/withdraw") == 2; }));
    EXPECT_EQ(form("/user/ticket/withdraw"), QStringLiteral("withdraw_account=bob&withdraw_method=B"));
}

// An empty method list ends the flow without a dialog, yet that flow still counts for the 2-second
// window. The refused click stops before the config request, so the count stays at 1.
TEST_F(InviteFlows, NoMethodsNoDialogAndTheTwoSecondWindow)
{
    demo.state().withdrawConfig["withdraw_methods"] = base::Json::array();
    page->withdrawButton()->click();
    ASSERT_TRUE(until([this] { return snackText() == QStringLiteral("Disable withdraw"); }));
    EXPECT_EQ(dialog<WithdrawDialog>(), nullptr);
    EXPECT_FALSE(page->withdrawButton()->isBusy());

    page->withdrawButton()->click();
    spin(5);
    EXPECT_EQ(snackText(), QStringLiteral("Operation too frequent, please try again later"));
    EXPECT_EQ(requests("/user/comm/config"), 1) << "a flow ended within 2 s starts nothing";

    pastThrottle();
    // A successful status with a string where the list should be: the flow must report a failure
    // and not offer "A" as a method.
    script("/user/comm/config", 200, R"({"data":{"withdraw_methods":"A"}})");
    page->withdrawButton()->click();
    // Both conditions are needed: the count shows that the request went out, the idle button that
    // its answer was handled.
    ASSERT_TRUE(until([this] { return requests("/user/comm/config") == 2 && !page->withdrawButton()->isBusy(); }));
    // Only the start is compared, as the detail after the colon depends on how the parse error is
    // worded.
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Failed to get withdraw config:"))) << snackText().toStdString();
    EXPECT_EQ(dialog<WithdrawDialog>(), nullptr);
}

// A request that is refused or fails leaves the dialog open with its input, so the user can try
// again. Both money flows run through the same two answers.
TEST_F(InviteFlows, RefusedAndFailingRequestsKeepTheDialog)
{
    // A false in data gives only the page's own words. A 500 gives three parts: the page's prefix,
    // the endpoint's fallback, then the panel's message. The withdrawal prefix is joined by a bare
    // colon, the transfer prefix by a colon and a blank.
    const struct {
        const char* name;
        const char* path;
        int status;
        const char* json;
        const char* withdrawText;
        const char* transferText;
    } cases[] = {
        {"refused", nullptr, 200, R"({"data":false})", "The withdrawal application failed", "Transfer failed"},
        {"failing", nullptr, 500, R"({"message":"panel says no"})",
         "The withdrawal application failed:Failed to submit withdraw application: panel says no",
         "Transfer failed: Failed to transfer commission: panel says no"},
    };
    demo.state().withdrawConfig["withdraw_methods"] = {"A"};
    for (const auto& c : cases) {
        script("/user/ticket/withdraw", c.status, c.json);
        script("/user/transfer", c.status, c.json);

        pastThrottle();
        page->withdrawButton()->click();
        ASSERT_TRUE(until([this] { return dialog<WithdrawDialog>() != nullptr; })) << c.name;
        // Hides the fixture's window w for the rest of the loop body; dialog() still searches the
        // window.
        WithdrawDialog* w = dialog<WithdrawDialog>();
        w->accountField()->setText(QStringLiteral("acc"));
        w->confirmButton()->click();
        // The dialog stays open here, so the end of submitting is the sign that the answer came,
        // not a closed dialog as in the successful flows.
        ASSERT_TRUE(until([w] { return !w->isSubmitting(); })) << c.name;
        EXPECT_EQ(snackText(), QString::fromUtf8(c.withdrawText)) << c.name;
        EXPECT_TRUE(isDialogOpen(w)) << c.name;
        EXPECT_EQ(w->account(), QStringLiteral("acc")) << "the input stays";
        // Closing the dialog ends the flow and frees the button, which the next step waits for.
        closeDialog(w);
        ASSERT_TRUE(until([this] { return !page->withdrawButton()->isBusy(); }));

        pastThrottle();
        page->transferButton()->click();
        ASSERT_TRUE(until([this] { return dialog<TransferDialog>() != nullptr; })) << c.name;
        TransferDialog* t = dialog<TransferDialog>();
        t->amountField()->setText(QStringLiteral("5"));
        t->confirmButton()->click();
        ASSERT_TRUE(until([t] { return !t->isSubmitting(); })) << c.name;
        EXPECT_EQ(snackText(), QString::fromUtf8(c.transferText)) << c.name;
        EXPECT_TRUE(isDialogOpen(t)) << c.name;
        closeDialog(t);
        ASSERT_TRUE(until([this] { return !page->transferButton()->isBusy(); }));
    }
    // One request for each of the two cases; a retry after the 500 would make it three.
    EXPECT_EQ(requests("/user/transfer"), 2) << "never re-sent";
}

// Amounts are typed in whole units and sent in cents. The account starts with 1200 cents of
// commission, so 12.00 is the limit.
TEST_F(InviteFlows, TransferChecksTheAmountAndMovesTheBalances)
{
    page->transferButton()->click();
    ASSERT_TRUE(until([this] { return dialog<TransferDialog>() != nullptr; }));
    TransferDialog* t = dialog<TransferDialog>();
    const struct {
        const char* text;
        const char* message;
    } refused[] = {{"", "Please input the amount"},
                   {"0.004", "Please input the amount"},
                   {"abc", "Please input the amount"},
                   {"12.001", "Amount to transfer cannot be greater than the current commission balance"},
                   {"1e400", "Amount to transfer cannot be greater than the current commission balance"}};
    for (const auto& r : refused) {
        t->amountField()->setText(QString::fromUtf8(r.text));
        t->confirmButton()->click();
        // Read straight after the click: the amount is checked without asking the panel. The count
        // after the loop shows that none of these inputs was sent.
        EXPECT_EQ(snackText(), QString::fromUtf8(r.message)) << r.text;
    }
    spin(5);
    EXPECT_EQ(requests("/user/transfer"), 0);

    // 1.005 is 100.5 cents and must go out as 101. As a double, 1.005 * 100 is slightly below
    // 100.5, so a plain multiplication and rounding would send 100.
    t->amountField()->setText(QStringLiteral(" 1.005 "));
    t->confirmButton()->click();
    ASSERT_TRUE(until([this] { return dialog<TransferDialog>() == nullptr; }));
    EXPECT_EQ(form("/user/transfer"), QStringLiteral("transfer_amount=101"));
    EXPECT_EQ(snackText(), QStringLiteral("Transfer success"));
    // The new balances arrive with a reload after the transfer, hence the wait: 101 cents are
    // added to the balance, and 1200 - 101 leaves 1099 of commission.
    ASSERT_TRUE(until([this] { return page->balanceText() == QStringLiteral("¥1.01"); }));
    EXPECT_EQ(page->commissionBalanceText(), QStringLiteral("¥10.99"));
}

TEST_F(InviteFlows, ADialogClosedDuringItsRequestDropsTheAnswer)
{
    page->transferButton()->click();
    ASSERT_TRUE(until([this] { return dialog<TransferDialog>() != nullptr; }));
    TransferDialog* t = dialog<TransferDialog>();
    t->amountField()->setText(QStringLiteral("2"));
    // Taken before the transfer, so that a reload caused by its answer would show as a difference.
    const int fetches = requests("/user/invite/fetch");
    t->confirmButton()->click();
    // The loop does not turn between the click and this, so the dialog is closed before an answer
    // can arrive.
    closeDialog(t);
    ASSERT_TRUE(until([this] { return requests("/user/transfer") == 1 && !page->transferButton()->isBusy(); }));
    // Gives a late message or reload time to appear before the checks that there is none.
    spin();
    // Closing does not call the request back: 200 of the 1200 cents are gone on the panel,
    // although the page reports nothing.
    EXPECT_EQ(account().commissionBalance, 1000) << "the request itself ran";
    EXPECT_NE(snackText(), QStringLiteral("Transfer success"));
    EXPECT_EQ(requests("/user/invite/fetch"), fetches) << "no reload for a dropped answer";
}

// ---- sharing ----

TEST_F(InviteFlows, CopyPutsTheConfiguredLinkOrTheBareCode)
{
    // SetUp cleared the config, so there is no link to build and nothing may reach the clipboard.
    // The copy runs detached, and the turns of the loop let it finish.
    base::detach(page->state()->copyInviteLink(QStringLiteral("XY9")));
    spin(3);
    EXPECT_EQ(snackText(), QStringLiteral("Failed to copy invitation code: Cannot get config, please try again later"));
    EXPECT_TRUE(clipboard.texts.isEmpty());

    setConfig(QString());
    base::detach(page->state()->copyInviteLink(QStringLiteral("XY9")));
    spin(3);
    EXPECT_EQ(clipboard.texts, QStringList{QStringLiteral("XY9")}) << "no base-URL fallback for a copy";
    EXPECT_EQ(snackText(), QStringLiteral("Invitation code copied to clipboard"));

    // The configured link is a beginning to which the code is appended, here giving
    // "...code=CODE0".
    setConfig(QStringLiteral("https://x.test/#/register?code="));
    addCodes(1);
    // The page loaded before the code was added on the panel, so it has to load again to show a
    // card.
    base::detach(page->state()->loadInviteData());
    ASSERT_TRUE(until([this] { return page->codeCards().size() == 1; }));
    QWidget* card = page->codeCards().front();
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, card->height() / 2));
    spin(3);
    EXPECT_EQ(clipboard.texts.last(), QStringLiteral("https://x.test/#/register?code=CODE0")) << "a tap on the card copies";
}

TEST_F(InviteFlows, QrDialogSavesTheBoxAsPng)
{
    QTemporaryDir dir;
    page->state()->showInviteQrDialog(QStringLiteral("XY9"));
    ASSERT_TRUE(until([this] { return dialog<InviteQrDialog>() != nullptr; }));
    InviteQrDialog* d = dialog<InviteQrDialog>();
    // No config is set, so the link is built from the API base URL. The 7 characters cut off are
    // its ending, /api/v1.
    EXPECT_EQ(d->link(), shell::currentApiBaseUrl()->chopped(7) + QStringLiteral("/#/register?code=XY9"))
        << "the base-URL fallback";
    EXPECT_FALSE(d->box()->qrView()->hasError());

    // Cancelled save panel.
    d->saveButton()->click();
    ASSERT_TRUE(until([this] { return dialog<InviteQrDialog>() == nullptr; }));
    EXPECT_EQ(snackText(), QStringLiteral("Save失败"));
    // The picker records the question even when it is cancelled, so the suggested name and folder
    // can be checked here.
    ASSERT_EQ(picker.saves.size(), 1u);
    EXPECT_EQ(picker.saves[0].suggestedName, QStringLiteral("invite_code_XY9.png"));
    EXPECT_EQ(picker.saves[0].initialDirectory, platform::AppPaths::instance().downloadsDirectory());

    // Saved where the user chose, folders made.
    const QString target = dir.filePath(QStringLiteral("sub/qr.png"));
    // The folder "sub" does not exist yet, so the save has to create it. The file made here also
    // serves the write error below.
    saveQrAs(target);
    EXPECT_EQ(snackText(), QStringLiteral("Save成功"));
    const QImage saved(target);
    EXPECT_EQ(saved.size(), QSize(232, 232)) << "one pixel per logical pixel";

    // A write error: the parent is a file. Said in the user's language, the
    // folder after it.
    {
        // Must live until the save has ended, because the failure text is made then; the block's
        // end brings English back for the checks after it.
        const corvanta::test::ScopedLocale japanese(QStringLiteral("ja"));
        // target is now a file, so no folder of that name can be made for x.png. This depends on
        // the successful save above.
        picker.answers.push_back(target + QStringLiteral("/x.png"));
        page->state()->showInviteQrDialog(QStringLiteral("XY9"));
        ASSERT_TRUE(until([this] { return dialog<InviteQrDialog>() != nullptr; }));
        dialog<InviteQrDialog>()->saveButton()->click();
        ASSERT_TRUE(until([this] { return dialog<InviteQrDialog>() == nullptr; }));
        const l10n::LocalizedMessages m;
        EXPECT_EQ(snackText(), m.save() + QStringLiteral("失败: フォルダを作成できません: ") + target);
    }

    // A text too long for a QR code: the error view, still saved.
    setConfig(QStringLiteral("https://x.test/") + QString(3000, QLatin1Char('a')));
    // The link is over 3000 characters, while the largest QR code holds 2953 bytes. The box is
    // still drawn, with the error view in it, so there is an image to save.
    const QString longTarget = dir.filePath(QStringLiteral("long.png"));
    picker.answers.push_back(longTarget);
    page->state()->showInviteQrDialog(QStringLiteral("XY9"));
    ASSERT_TRUE(until([this] { return dialog<InviteQrDialog>() != nullptr; }));
    EXPECT_TRUE(dialog<InviteQrDialog>()->box()->qrView()->hasError());
    dialog<InviteQrDialog>()->saveButton()->click();
    ASSERT_TRUE(until([this] { return dialog<InviteQrDialog>() == nullptr; }));
    EXPECT_EQ(snackText(), QStringLiteral("Save成功"));
    EXPECT_FALSE(QImage(longTarget).isNull());
}

// The image is the user's file like any other they save: the umask decides
// its permissions, not the owner-only rule of the app's own files.
TEST_F(InviteFlows, TheSavedImageHasOrdinaryPermissions)
{
    // The umask belongs to the whole process. The destructor puts the old one back even when a
    // failed ASSERT leaves the test early.
    struct ScopedUmask {
        explicit ScopedUmask(mode_t mask) : before(::umask(mask)) {}
        ~ScopedUmask() { ::umask(before); }
        mode_t before;
    };
    QTemporaryDir dir;
    // A temporary folder of this test's own: other test processes write
    // theirs at the same time, under the same ids.
    QTemporaryDir ownTemp;
    platform::AppPaths::setTempOverride(ownTemp.path());
    // Declared after ownTemp and so destroyed before it: the override is lifted while the folder
    // still exists.
    const struct RestoreTemp {
        ~RestoreTemp() { platform::AppPaths::setTempOverride({}); }
    } restoreTemp;
    const QString temp = platform::AppPaths::instance().tempDirectory();
    // Listed after the override is set and before any save; hidden files are included, so a
    // leftover dot file would show up too.
    const QStringList tempBefore = QDir(temp).entryList(QDir::Files | QDir::Hidden);
    // Two masks tell the umask from a fixed mode: 022 gives 0644 and 027 gives 0640. Each mask has
    // its own file name, since an existing file could keep its earlier permissions.
    for (const mode_t mask : {mode_t(022), mode_t(027)}) {
        const ScopedUmask scoped(mask);
        const QString target = dir.filePath(QStringLiteral("qr%1.png").arg(mask, 0, 8));
        saveQrAs(target);
        EXPECT_EQ(snackText(), QStringLiteral("Save成功"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
        // The mask 0777 drops the file-type bits that st_mode also holds.
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "umask " << std::oct << mask;
    }
    EXPECT_EQ(QDir(temp).entryList(QDir::Files | QDir::Hidden), tempBefore) << "no temporary copy left";
}

}  // namespace
}  // namespace corvanta::commerce
