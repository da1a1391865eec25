// The network image loader against the panel stand-in: shared requests, the
// cache, the size it decodes at, and every way a picture can be refused.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "demo_panel.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"
#include "widgets/remote_image.h"

namespace corvanta::widgets {
namespace {

using standins::DemoPanel;
using standins::PanelScript;

// Loads pictures from a local DemoPanel through a RemoteImageLoader and checks both the resulting
// image and the number of requests the panel received. A load returns a shared RemoteImage at
// once, and its state moves on while events are processed, which is what this helper does until
// loading is over. Failure ends the wait as well as success, so callers still have to check
// isLoaded or isFailed.
bool settled(const std::shared_ptr<RemoteImage>& image)
{
    return test::processEventsUntil([&] { return !image->isLoading(); });
}

// The peak resident size of the process, in kilobytes on Linux. A peak never falls, so memory that
// was taken and freed again between two readings still shows in their difference.
long maxResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Makes its own loader the current one for the length of a test and puts the previous one back.
// The destructor body runs before the members are destroyed, so the setting no longer names loader
// when that goes away. The panel is declared before the loader and therefore outlives it.
class RemoteImageTest : public ::testing::Test {
protected:
    RemoteImageTest() : previous_(setRemoteImageLoader(&loader)) {}
    ~RemoteImageTest() override { setRemoteImageLoader(previous_); }

    test::VirtualClock clock;
    DemoPanel panel;
    RemoteImageLoader loader;

private:
    RemoteImageLoader* previous_;
};

TEST_F(RemoteImageTest, TwoUsersOfOneAddressShareOneRequestAndTheCache)
{
    const QString url = panel.url(QStringLiteral("/images/banner-1.png"));
    auto first = loader.load(url, {690, 300});
    auto second = loader.load(url, {690, 300});
    // Compares the pointers: both callers hold the same RemoteImage, so the connection made
    // through second also reports the load that first started.
    EXPECT_EQ(first, second);
    int changes = 0;
    QObject::connect(second.get(), &RemoteImage::changed, [&] { ++changes; });
    ASSERT_TRUE(settled(first));
    ASSERT_TRUE(first->isLoaded()) << first->error().toStdString();
    EXPECT_EQ(first->image().size(), QSize(690, 300));
    EXPECT_GE(changes, 1);

    // Later users come from the cache.
    auto third = loader.load(url, {690, 300});
    // No events are processed after this load, so the picture must be there as soon as the call
    // returns.
    EXPECT_TRUE(third->isLoaded());
    EXPECT_EQ(panel.server().requestsFor("/images/banner-1.png").size(), 1u);
}

TEST_F(RemoteImageTest, DecodesAtTheSizeAskedForAndAgainWhenALargerOneIsAsked)
{
    const QString url = panel.url(QStringLiteral("/images/banner-2.png"));
    auto image = loader.load(url, {200, 100});
    ASSERT_TRUE(settled(image));
    ASSERT_TRUE(image->isLoaded());
    EXPECT_EQ(image->sourceSize(), QSize(690, 300));
    // The source is 690 by 300. The bounds allow a little more than the 200 by 100 asked for, but
    // rule out a decode at full size.
    EXPECT_LE(image->image().width(), 256);
    EXPECT_LE(image->image().height(), 128);

    image->request({690, 300});
    // The image has already loaded once, so the wait looks for the new width instead of the end of
    // loading. The request count below stays at 1: the larger decode needs no second download.
    ASSERT_TRUE(test::processEventsUntil([&] { return image->image().width() == 690; }));
    EXPECT_EQ(panel.server().requestsFor("/images/banner-2.png").size(), 1u);
}

TEST_F(RemoteImageTest, RefusedPictures)
{
    panel.server().script("/six-mb.png", PanelScript::body(6 * 1024 * 1024));
    // Without an announced length the loader cannot refuse this body from its headers; it has to
    // notice the size from the bytes that arrive.
    panel.server().script("/six-mb-unannounced.png", PanelScript::body(6 * 1024 * 1024, PanelScript::BodyEnd::withoutLength));
    struct Case {
        const char* path;
        const char* why;
    };
    const Case cases[] = {
        {"/six-mb.png", "larger than"},
        {"/six-mb-unannounced.png", "larger than"},
        {"/images/corrupt.png", ""},
        {"/images/missing.png", "404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto image = loader.load(panel.url(QString::fromLatin1(c.path)), {400, 200});
        ASSERT_TRUE(settled(image));
        EXPECT_TRUE(image->isFailed());
        EXPECT_TRUE(image->image().isNull());
        EXPECT_TRUE(image->error().contains(QLatin1String(c.why))) << image->error().toStdString();
    }
}

TEST_F(RemoteImageTest, AHeaderClaimingFortyThousandSquaredFailsWithoutAllocatingIt)
{
    // Taken before the first load, because the check at the end measures how far the peak has
    // risen since.
    const long before = maxResidentKb();
    // Tries both a load with a target size and one with an invalid QSize, which gives no size to
    // scale down to. Clearing the loader first keeps the second round from being answered by the
    // first. At four bytes a pixel, 40000 x 40000 comes to 6.4 billion bytes.
    for (QSize box : {QSize(400, 200), QSize()}) {
        loader.clear();
        auto image = loader.load(panel.url(QStringLiteral("/images/huge.png")), box);
        ASSERT_TRUE(settled(image));
        EXPECT_TRUE(image->isFailed());
        EXPECT_TRUE(image->image().isNull());
    }
    // The full picture would be 6.4 GB; nothing near even 1 % of it was touched.
    EXPECT_LT(maxResidentKb() - before, 64 * 1024);
}

TEST_F(RemoteImageTest, OnlyWebAddressesAreFetched)
{
    for (const char* url : {"file:///etc/hostname", "qrc:/images/a.png", "javascript:alert(1)", "data:image/png;base64,AAAA",
                            "ftp://127.0.0.1/a.png", "images/relative.png", ""}) {
        SCOPED_TRACE(url);
        auto image = loader.load(QString::fromLatin1(url), {100, 100});
        // Checked without processing any events: the refusal happens inside load itself. The
        // counts below show that it leaves neither a cache entry nor a request behind.
        EXPECT_TRUE(image->isFailed());
    }
    EXPECT_EQ(loader.cachedCount(), 0u);
    EXPECT_TRUE(panel.server().requests().empty());
}

TEST_F(RemoteImageTest, AFailedAddressIsTriedAgainByItsNextUser)
{
    const QString url = panel.url(QStringLiteral("/later.png"));
    // Nothing is served at this path yet, so the first request fails. The path gets its picture
    // only after that failure has been seen.
    auto first = loader.load(url);
    ASSERT_TRUE(settled(first));
    EXPECT_TRUE(first->isFailed());

    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encodes a real PNG in memory, since the second load has to decode it to count as loaded.
    picture.save(&buffer, "PNG");
    panel.server().serve("/later.png", {200, png, {{"Content-Type", "image/png"}}});
    auto second = loader.load(url);
    ASSERT_TRUE(settled(second));
    EXPECT_TRUE(second->isLoaded());
    EXPECT_TRUE(first->isFailed());  // its holders keep what they saw
    EXPECT_EQ(panel.server().requestsFor("/later.png").size(), 2u);
}

TEST_F(RemoteImageTest, TellsTheLoadedFractionWhileTheBodyArrives)
{
    panel.server().script("/slow.png", PanelScript::body(2 * 1024 * 1024));
    auto image = loader.load(panel.url(QStringLiteral("/slow.png")));
    std::vector<double> seen;
    // The signal can also come when no fraction is known, so only the reports that carry one are
    // collected. The connection is made before any events run, so no early report is missed.
    QObject::connect(image.get(), &RemoteImage::changed, [&] {
        if (auto f = image->loadedFraction())
            seen.push_back(*f);
    });
    EXPECT_FALSE(image->loadedFraction());
    ASSERT_TRUE(settled(image));
    // This has to be fatal: front and back on an empty vector are undefined.
    ASSERT_FALSE(seen.empty());
    // Equal neighbours are allowed; the fraction just may never go back. Whether these bytes
    // decode as a picture is not checked here.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.front(), 0.0);
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);
}

TEST_F(RemoteImageTest, ABodyThatNeverEndsStaysLoading)
{
    panel.server().script("/stuck.png", PanelScript::neverAnswer());
    auto image = loader.load(panel.url(QStringLiteral("/stuck.png")));
    // Waits until the request has reached the panel, so that the image is found loading because no
    // answer came and not because nothing was sent yet.
    ASSERT_TRUE(test::processEventsUntil([&] { return !panel.server().requestsFor("/stuck.png").empty(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(image->isLoading());
    EXPECT_FALSE(image->loadedFraction());
}

}  // namespace
}  // namespace corvanta::widgets
