// The chat file upload end to end: the stand-in widget's attach control,
// the interceptor in the page, the "selectFile" handler over the fake
// picker, and the upload the widget makes with the file it was given.

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "base/coro.h"
#include "chat_test_support.h"
#include "platform/file_picker.h"
#include "support/fake_file_picker.h"
#include "support/scoped_locale.h"

namespace corvanta::commerce::test {
namespace {

using corvanta::test::processEventsUntil;

class ChatUploadTest : public ChatFixture {
protected:
    // The file is closed when the function returns, so the picker's reader finds all bytes in
    // place. EXPECT is used because an ASSERT cannot stand in a function that returns a value.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray pattern(qsizetype size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        // The first term repeats every 256 bytes, and the second shifts it by one every 977 bytes.
        // Bytes 0, 1 and 2 are 0, 131 and 6, and byte 977 is 244. Blocks that are lost or swapped
        // on the way therefore change the hash, which a file of equal bytes would not show for a
        // swap.
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char((i * 131 + i / 977) & 0xFF);
        return bytes;
    }
    static QByteArray sha(const QByteArray& bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }
    // Waits until at least n uploads have arrived; it does not rule out further ones, so tests
    // count the picker's openings as well.
    bool uploaded(std::size_t n) const
    {
        return processEventsUntil([&] { return panel_().state().chatUploads.size() >= n; }, webBound);
    }
    standins::DemoPanel& panel_() const { return const_cast<standins::DemoPanel&>(panel); }

    // The handler's reply as the page sees it.
    static QVariantMap selectFile(ChatLoadLayers* layers)
    {
        // The old reply is cleared first, or jsUntil() would return the answer of an earlier call.
        // The path passed along must make no difference to the reply.
        js(layers, QStringLiteral("answers.reply=undefined; appBridge.callHandler('selectFile', '/etc/passwd')"
                                  ".then(function(v){answers.reply=v;}); true"));
        return jsUntil(layers, QStringLiteral("answers.reply")).toMap();
    }

    QTemporaryDir dir;
    corvanta::test::FakeFilePicker picker;
};

TEST_F(ChatUploadTest, ThePickedFileArrivesWithItsBytesAndTypeAndASecondAttachWaits)
{
    const QByteArray bytes = pattern(70'000);
    // The answers are used in order. The second file is there only so that a wrongly opened second
    // picker would have something to return.
    picker.answers.push_back(write(QStringLiteral("IMAGE.PNG"), bytes));
    picker.answers.push_back(write(QStringLiteral("other.pdf"), "second"));
    CategoryCapture log;
    ChatLoadLayers* layers = open(widgetUrl(), QStringLiteral("crisp"));
    ASSERT_TRUE(loaded(layers));
    EXPECT_TRUE(log.has(QStringLiteral("Test Console: 📎 File upload interceptor installed")));
    EXPECT_EQ(js(layers, QStringLiteral("getComputedStyle(document.getElementById('file')).pointerEvents")).toString(),
              QStringLiteral("none"));

    // The second click follows at once, while the first selection is still being handled.
    click(layers, QStringLiteral("attach"));
    click(layers, QStringLiteral("attach"));
    ASSERT_TRUE(uploaded(1));
    const auto& up = panel.state().chatUploads.front();
    // The name keeps its capitals, while the type is found without regard to case.
    EXPECT_EQ(up.name, QStringLiteral("IMAGE.PNG"));
    EXPECT_EQ(up.type, QStringLiteral("image/png"));
    EXPECT_EQ(up.size, bytes.size());
    EXPECT_EQ(up.sha256, sha(bytes));
    // Both clicks together have opened the picker once.
    ASSERT_EQ(picker.opens.size(), 1u);
    EXPECT_EQ(picker.opens[0].extensions, allowedChatFileExtensions());
    // The page sees one change event and one input event for the one file, as it would after a
    // normal choice.
    EXPECT_EQ(js(layers, QStringLiteral("answers.changes")).toInt(), 1);
    EXPECT_EQ(js(layers, QStringLiteral("answers.inputs")).toInt(), 1);
    // Still cooling down: another attach opens nothing.
    click(layers, QStringLiteral("attach"));
    // Waits until the third click has been logged. Without this the check below could pass simply
    // because the click had not reached the page yet.
    ASSERT_TRUE(processEventsUntil(
        [&] { return log.count(QStringLiteral("📎 Intercepted file input .click() via prototype")) == 3; }, webBound));
    EXPECT_EQ(picker.opens.size(), 1u);
    EXPECT_TRUE(log.has(QStringLiteral("📎 Events dispatched")));
}

TEST_F(ChatUploadTest, CancelLeavesTheInputEmptyAndFailuresAnswerWithTheError)
{
    CategoryCapture log;
    ChatLoadLayers* layers = open(widgetUrl(), QStringLiteral("crisp"));
    ASSERT_TRUE(loaded(layers));
    // The picker has no answer queued, which stands for a user who cancels.
    click(layers, QStringLiteral("attach"));
    ASSERT_TRUE(processEventsUntil([&] { return log.has(QStringLiteral("📎 File selection cancelled")); }, webBound));
    EXPECT_EQ(picker.opens.size(), 1u);
    EXPECT_EQ(js(layers, QStringLiteral("document.getElementById('file').files.length")).toInt(), 0);
    // Both counters only count up, so a sum of zero means that neither event was sent.
    EXPECT_EQ(js(layers, QStringLiteral("answers.changes + answers.inputs")).toInt(), 0);

    // The handler's answers as such (the page's argument is never read).
    EXPECT_EQ(selectFile(layers), (QVariantMap{{QStringLiteral("success"), false}}));
    // In Japanese: the page gets the catalogue's refusal with the file's name.
    const corvanta::test::ScopedLocale japanese(QStringLiteral("ja"));
    // One refused file: a name for the trace, the path the picker returns and the error text the
    // page has to receive.
    struct Case {
        const char* what;
        QString path;
        QString error;
    };
    // A folder with an allowed extension, so the refusal can come only from its not being a
    // regular file.
    QDir(dir.path()).mkdir(QStringLiteral("folder.png"));
    const std::vector<Case> cases{
        {"gone", dir.filePath(QStringLiteral("gone.png")), QStringLiteral("ファイルが見つかりません: gone.png")},
        {"not a file", dir.filePath(QStringLiteral("folder.png")),
         QStringLiteral("通常のファイルではありません: folder.png")},
        {"21 MB", write(QStringLiteral("big.pdf"), QByteArray(21 * 1024 * 1024, 'x')),
         QStringLiteral("ファイルが20MBを超えています")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        picker.answers.push_back(c.path);
        const QVariantMap reply = selectFile(layers);
        // The whole reply is compared, so an extra entry such as file data next to the error would
        // fail the test.
        EXPECT_EQ(reply, (QVariantMap{{QStringLiteral("success"), false}, {QStringLiteral("error"), c.error}}));
        EXPECT_TRUE(log.has(QStringLiteral("文件选择错误: ") + c.error));
    }
    // None of the refused files, nor the cancelled ones, led to an upload.
    EXPECT_TRUE(panel.state().chatUploads.empty());
}

TEST_F(ChatUploadTest, TheLabelVariantOpensThePickerForItsInputAndTwentyMegabytesArriveWhole)
{
    // Exactly 20 times 1024 times 1024 bytes, the limit itself. It must still be accepted, while
    // the 21 MB file in the test above is refused.
    const QByteArray bytes = pattern(20 * 1024 * 1024);
    picker.answers.push_back(write(QStringLiteral("scan.pdf"), bytes));
    ChatLoadLayers* layers = open(widgetUrl(QStringLiteral("?variant=label")), QStringLiteral("salesmartly"));
    ASSERT_TRUE(loaded(layers));
    // The click lands on the icon and not on the file input, so the interceptor has to find the
    // input that belongs to the label.
    click(layers, QStringLiteral("attach-icon"));
    ASSERT_TRUE(uploaded(1));
    const auto& up = panel.state().chatUploads.front();
    EXPECT_EQ(up.name, QStringLiteral("scan.pdf"));
    EXPECT_EQ(up.type, QStringLiteral("application/pdf"));
    EXPECT_EQ(up.size, bytes.size());
    EXPECT_EQ(up.sha256, sha(bytes));
    EXPECT_EQ(picker.opens.size(), 1u);
    EXPECT_EQ(js(layers, QStringLiteral("answers.changes")).toInt(), 1);

    // The Salesmartly handler's own failure line.
    CategoryCapture log;
    // This file is never written, so the handler fails when it looks for it. The log capture
    // starts just before, after the successful upload.
    picker.answers.push_back(dir.filePath(QStringLiteral("gone.jpg")));
    EXPECT_FALSE(selectFile(layers).value(QStringLiteral("success")).toBool());
    EXPECT_TRUE(log.has(QStringLiteral("Salesmartly 文件选择错误: File not found: gone.jpg")));
}

// A picker that stays open until the test answers.
class HeldFilePicker final : public platform::FilePicker {
public:
    // Takes the place of the fixture's fake picker and remembers it. As a local of the test it is
    // destroyed before the fixture's picker, so the one it puts back still exists.
    HeldFilePicker() : previous_(platform::setFilePicker(this)) {}
    ~HeldFilePicker() override { platform::setFilePicker(previous_); }
    HeldFilePicker(const HeldFilePicker&) = delete;
    HeldFilePicker& operator=(const HeldFilePicker&) = delete;

    QCoro::Task<std::optional<QString>> saveFile(platform::SaveFileRequest) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> openFile(platform::OpenFileRequest) override
    {
        // Counted before the wait, so a test can see that the picker was opened although no answer
        // has been given.
        ++opens;
        // The coroutine stops here until a test calls answer.set(). The awaited object is kept in
        // a local so that it lives as long as the wait does.
        auto waiting = answer.wait();
        std::optional<QString> path = co_await waiting;
        co_return path;
    }

    int opens = 0;
    base::Completion<std::optional<QString>> answer;

private:
    platform::FilePicker* previous_;
};

TEST_F(ChatUploadTest, ASecondSelectFileWhileThePickerIsOpenGetsNoFile)
{
    HeldFilePicker held;
    const QString path = write(QStringLiteral("IMG.JPG"), "jpeg");
    ChatLoadLayers* layers = open(widgetUrl());
    ASSERT_TRUE(loaded(layers));
    // Both calls are made in one script, so the second is sent while the first is still held by
    // the open picker.
    js(layers, QStringLiteral("appBridge.callHandler('selectFile').then(function(v){answers.first=v;});"
                              "appBridge.callHandler('selectFile').then(function(v){answers.second=v;}); true"));
    // Read before the picker gets its answer. If the second call were queued behind the first,
    // this would run into the time limit and the checks below would fail.
    const QVariantMap second = jsUntil(layers, QStringLiteral("answers.second")).toMap();
    EXPECT_EQ(second.value(QStringLiteral("success")), QVariant(false));
    EXPECT_FALSE(second.contains(QStringLiteral("fileData")));
    EXPECT_EQ(held.opens, 1);
    // Only now does the first call go on. Its success shows that the refused second call did not
    // disturb it.
    held.answer.set(path);
    const QVariantMap first = jsUntil(layers, QStringLiteral("answers.first")).toMap();
    EXPECT_EQ(first.value(QStringLiteral("success")), QVariant(true));
    EXPECT_EQ(first.value(QStringLiteral("mimeType")).toString(), QStringLiteral("image/jpeg"));
}

TEST(ChatFileTypes, ThePickersFilterTakesPicturesInAnyCase)
{
    const QString filter = platform::QtFilePicker::nameFilter(allowedChatFileExtensions());
    // Takes what stands after the opening bracket and drops the closing one: "X (*.a *.b)" becomes
    // "*.a *.b", a list separated by spaces.
    const QString inner = filter.section(u'(', 1).chopped(1);
    // The expression is built without the option to ignore case, so capital letters match only if
    // the patterns themselves allow them. The converted wildcard has to fit the whole name, which
    // is why "IMG.JPG.exe" is not taken for a picture.
    const auto matches = [&inner](const QString& name) {
        for (const QString& pattern : inner.split(u' '))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(name).hasMatch())
                return true;
        return false;
    };
    for (const char* name : {"IMG.JPG", "img.jpg", "Photo.Jpeg", "scan.PDF", "a.webp"})
        EXPECT_TRUE(matches(QString::fromUtf8(name))) << name;
    // The last name has the right letters but no dot, so it has no extension for a pattern to
    // match.
    for (const char* name : {"IMG.JPG.exe", "notes.txt", "jpg"})
        EXPECT_FALSE(matches(QString::fromUtf8(name))) << name;
}

TEST(ChatFileTypes, TheMediaTypeFollowsTheLastExtensionInAnyCase)
{
    // Only the part after the last dot counts: "archive.png.zip" is judged by zip and gets the
    // general type. A name without a dot is taken whole, so "png" is a picture and "noext" is not
    // known. After a final dot the extension is empty, which also gives the general type.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("IMAGE.PNG"), QStringLiteral("image/png")},
        {QStringLiteral("a.b.JpEg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("x.jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("x.gif"), QStringLiteral("image/gif")},
        {QStringLiteral("x.webp"), QStringLiteral("image/webp")},
        {QStringLiteral("x.bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral("doc.pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("archive.png.zip"), QStringLiteral("application/octet-stream")},
        {QStringLiteral("noext"), QStringLiteral("application/octet-stream")},
        {QStringLiteral("trailing."), QStringLiteral("application/octet-stream")},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(chatFileMediaType(name), type) << name.toStdString();
}

}  // namespace
}  // namespace corvanta::commerce::test
