/*
 * Fetches pictures over HTTP, decodes them on a worker and shares each result among callers by
 * address. RemoteImageLoader::load() returns a RemoteImage at once; for a new address a detached
 * fetch passes the bytes to setFile(), decode() starts the worker job, and setDecoded() or fail()
 * announces the outcome through changed(). A loaded image keeps its file bytes, so request() can
 * decode again for a larger box without another fetch. The cache and the recency list hold the
 * same addresses and must change together; trim() cuts them back when a file arrives.
 */
#include "widgets/remote_image.h"

#include <algorithm>

#include <QBuffer>
#include <QImageReader>
#include <QUrl>

#include "base/coro.h"
#include "base/log.h"
#include "base/worker.h"
#include "shell/http_client.h"
#include "shell/request_service.h"

namespace corvanta::widgets {

namespace {

using shell::HttpCancelToken;
using shell::HttpClient;
using shell::HttpError;
using shell::HttpRequest;
using shell::HttpResponse;

// Boxes grow in steps, so a window dragged wider decodes a few times, not
// at every pixel.
constexpr int boxStep = 128;

int roundUp(int v)
{
    // Rounds up to a multiple of boxStep: 690 becomes 768 and 300 becomes 384, while an exact 256
    // stays 256.
    return v <= 0 ? 0 : (v + boxStep - 1) / boxStep * boxStep;
}

QSize steppedBox(QSize size)
{
    if (size.isEmpty())
        return {};
    return {roundUp(size.width()), roundUp(size.height())};
}

// Whether box asks for more pixels than decodedFor gave, for a picture that
// had more to give.
bool needsLarger(QSize box, QSize decodedFor, QSize decoded, QSize source)
{
    // A picture already decoded at its own size has no more pixels to give, however large the box.
    if (decoded == source)
        return false;
    if (decodedFor.isEmpty())
        return false;  // already full size
    if (box.isEmpty())
        return true;
    return box.width() > decodedFor.width() || box.height() > decodedFor.height();
}

RemoteImageLoader* installed = nullptr;

// Takes shared pointers by value, so the client, the token and the image live in the coroutine
// frame until the request ends, even if the loader or every page has let go of them. Both catch
// blocks only record the reason, and onFailure is called in one place after them.
QCoro::Task<> fetchImage(std::shared_ptr<HttpClient> client, std::shared_ptr<HttpCancelToken> cancel,
                         std::shared_ptr<RemoteImage> image, qint64 maxBytes,
                         std::function<void(qint64, qint64)> onProgress,
                         std::function<void(RemoteImage&, QByteArray)> onFile,
                         std::function<void(RemoteImage&, QString)> onFailure)
{
    HttpRequest request;
    request.url = image->url();
    request.responseType = shell::ResponseType::bytes;
    request.maxResponseBytes = maxBytes;
    request.cancelToken = cancel;
    request.headers = {{"Accept", "image/*"}};
    request.onProgress = std::move(onProgress);
    QString failure;
    try {
        auto sending = client->send(std::move(request));
        HttpResponse response = co_await sending;
        onFile(*image, std::move(response.body));
        co_return;
    } catch (const HttpError& e) {
        failure = e.isTooLarge() ? QStringLiteral("The image is larger than %1 bytes").arg(maxBytes) : e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    onFailure(*image, failure);
}

}  // namespace

RemoteImage::RemoteImage(QString url, QObject* parent) : QObject(parent), url_(std::move(url)) {}

std::optional<double> RemoteImage::loadedFraction() const
{
    // total_ starts at -1 and can stay without a usable length, so this also guards the division.
    if (total_ <= 0)
        return std::nullopt;
    return std::clamp(double(received_) / double(total_), 0.0, 1.0);
}

void RemoteImage::request(QSize size)
{
    const QSize box = steppedBox(size);
    // Two boxes combine side by side, not by area: 768 by 384 joined with 384 by 512 gives 768 by
    // 512, which serves both callers. While the file is still loading this only records the wish,
    // and the decode started by setFile() picks it up.
    if (wanted_.isValid() && !wanted_.isEmpty() && !box.isEmpty())
        wanted_ = wanted_.expandedTo(box);
    else
        wanted_ = box.isEmpty() ? QSize(0, 0) : box;
    if (status_ == Status::loaded && needsLarger(wanted_, decodedFor_, image_.size(), sourceSize_))
        decode();
}

void RemoteImage::setProgress(qint64 received, qint64 total)
{
    received_ = received;
    total_ = total;
    emit changed();
}

void RemoteImage::setFile(QByteArray bytes)
{
    file_ = std::move(bytes);
    received_ = file_.size();
    decode();
}

void RemoteImage::decode()
{
    // One decode runs at a time per image. A request that grows wanted_ meanwhile is not lost,
    // since setDecoded() compares again when the running one ends.
    if (decoding_)
        return;
    decoding_ = true;
    // The image must be owned by a shared_ptr for this to work. The reference keeps it alive
    // during the worker job and also holds its use count above one, so trim() leaves it alone.
    auto self = shared_from_this();
    auto run = [](std::shared_ptr<RemoteImage> image, QByteArray file, QSize box) -> QCoro::Task<> {
        struct Decoded {
            QImage image;
            QSize source;
            QString error;
        };
        auto work = [file, box] {
            Decoded d;
            d.image = RemoteImageLoader::decode(file, box, &d.source, &d.error);
            return d;
        };
        auto job = base::runOnWorker(std::move(work));
        Decoded decoded = co_await job;
        // Cleared before the result is handed over; otherwise the follow-up decode() in
        // setDecoded() would return at its first check. The box passed on is the one this job
        // used, not wanted_, which may have grown since.
        image->decoding_ = false;
        if (decoded.image.isNull())
            image->fail(decoded.error);
        else
            image->setDecoded(std::move(decoded.image), decoded.source, box);
    };
    base::detach(run(self, file_, wanted_), "remote image decode");
}

void RemoteImage::setDecoded(QImage image, QSize sourceSize, QSize box)
{
    image_ = std::move(image);
    sourceSize_ = sourceSize;
    decodedFor_ = box;
    status_ = Status::loaded;
    emit changed();
    // Someone asked for more while this one decoded.
    if (needsLarger(wanted_, decodedFor_, image_.size(), sourceSize_))
        decode();
}

void RemoteImage::fail(const QString& why)
{
    if (status_ == Status::loaded)
        return;  // a larger decode failed; the smaller picture stands
    status_ = Status::failed;
    error_ = why;
    file_.clear();
    emit changed();
}

RemoteImageLoader::RemoteImageLoader(RemoteImageLimits limits)
    : limits_(limits), cancel_(std::make_shared<HttpCancelToken>()),
      self_(std::make_shared<RemoteImageLoader*>(this))
{
    shell::HttpClientOptions options;
    options.headers = {{"User-Agent", shell::productUserAgent().toUtf8()}};
    options.connectTimeout = std::chrono::seconds(15);
    options.receiveTimeout = std::chrono::seconds(30);
    options.maxResponseBytes = limits_.maxBytes;
    client_ = std::make_shared<HttpClient>(std::move(options));
    // Process-wide in Qt: every reader of this process decodes under it.
    QImageReader::setAllocationLimit(limits_.allocationLimitMb);
}

// The back pointer is nulled before the cancel, so a request that ends because of it, even during
// the call, finds no loader and skips trim() or forget(). The requests hold self_ only weakly and
// check both the lock and the pointer.
RemoteImageLoader::~RemoteImageLoader()
{
    *self_ = nullptr;
    cancel_->cancel();
}

bool RemoteImageLoader::isAllowed(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

std::shared_ptr<RemoteImage> RemoteImageLoader::load(const QString& url, QSize size)
{
    if (!isAllowed(url)) {
        // A refused address never enters the cache, so each call for it gives a new failed image.
        auto refused = std::make_shared<RemoteImage>(url);
        refused->fail(QStringLiteral("Only http and https images are loaded"));
        return refused;
    }
    if (auto found = cache_.find(url); found != cache_.end()) {
        touch(url);
        auto image = found->second;
        image->request(size);
        return image;
    }
    auto image = std::make_shared<RemoteImage>(url);
    image->request(size);
    cache_.emplace(url, image);
    touch(url);
    std::weak_ptr<RemoteImageLoader*> loader = self_;
    std::weak_ptr<RemoteImage> weak = image;
    auto onProgress = [weak](qint64 received, qint64 total) {
        if (auto alive = weak.lock())
            alive->setProgress(received, total);
    };
    auto onFile = [loader](RemoteImage& target, QByteArray bytes) {
        // The bytes go in first so that trim() counts them. The decode is still to finish then, so
        // the picture's own size counts from the next trim() on.
        target.setFile(std::move(bytes));
        if (auto alive = loader.lock(); alive && *alive)
            (*alive)->trim();
    };
    auto onFailure = [loader](RemoteImage& target, QString why) {
        base::appLog(QStringLiteral("image load failed: ") + why);
        target.fail(why);
        // Gone from the cache: the next page that shows it tries again.
        if (auto alive = loader.lock(); alive && *alive)
            (*alive)->forget(target.url());
    };
    base::detach(fetchImage(client_, cancel_, image, limits_.maxBytes, std::move(onProgress), std::move(onFile),
                            std::move(onFailure)),
                 "remote image");
    return image;
}

void RemoteImageLoader::clear()
{
    cache_.clear();
    recent_.clear();
}

void RemoteImageLoader::touch(const QString& url)
{
    recent_.remove(url);
    recent_.push_front(url);
}

void RemoteImageLoader::forget(const QString& url)
{
    // The failed check matters after clear(): the same address may have been loaded anew, and the
    // late failure of the old request must not drop the new image.
    if (auto found = cache_.find(url); found != cache_.end() && found->second->isFailed()) {
        cache_.erase(found);
        recent_.remove(url);
    }
}

void RemoteImageLoader::trim()
{
    // A 32-bit picture of 690 by 300 costs 828000 bytes, plus its kept file.
    const auto costOf = [](const RemoteImage& image) { return image.image_.sizeInBytes() + image.file_.size(); };
    qint64 total = 0;
    for (const auto& [url, image] : cache_)
        total += costOf(*image);
    // Walks from the least recently used end and stops as soon as the total fits. The iterator is
    // stepped back before use, and erase() returns the following element, so the next step lands
    // on the next older candidate's newer neighbour. If everything left is in use, the total stays
    // above the limit.
    for (auto it = recent_.end(); total > limits_.cacheBytes && it != recent_.begin();) {
        --it;
        auto found = cache_.find(*it);
        // Shown somewhere, or still on its way: it stays.
        if (found == cache_.end() || found->second.use_count() > 1 || found->second->isLoading())
            continue;
        total -= costOf(*found->second);
        cache_.erase(found);
        it = recent_.erase(it);
    }
}

QImage RemoteImageLoader::decode(const QByteArray& bytes, QSize box, QSize* sourceSize, QString* error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        *error = QStringLiteral("Not an image: ") + reader.errorString();
        return {};
    }
    const QSize source = reader.size();
    if (source.isValid())
        *sourceSize = source;
    // Only shrinks: a source of 1536 by 600 in a box of 768 by 384 is read at 768 by 300, and a
    // smaller one keeps its size. A very flat 10000 by 10 in 128 by 128 would round to a height of
    // 0, hence the minimum of 1. The size has to be set before read().
    if (source.isValid() && !box.isEmpty() && (source.width() > box.width() || source.height() > box.height()))
        reader.setScaledSize(source.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image;
    if (!reader.read(&image)) {
        *error = QStringLiteral("Decoding failed: ") + reader.errorString();
        return {};
    }
    // Some formats do not tell their size up front; the picture is then read unscaled and its own
    // size is reported.
    if (!source.isValid())
        *sourceSize = image.size();
    return image;
}

RemoteImageLoader& remoteImageLoader()
{
    // The installed loader is not owned here and must outlive its installation. Installing null
    // brings back the process loader, which is built only when first needed.
    if (installed)
        return *installed;
    static RemoteImageLoader process;
    return process;
}

RemoteImageLoader* setRemoteImageLoader(RemoteImageLoader* loader)
{
    return std::exchange(installed, loader);
}

}  // namespace corvanta::widgets
