#pragma once
// Network images for every page that shows one (banners, panel texts,
// payment-method icons, notices). Only http and https addresses are fetched,
// through the application's HTTP client (certificates verified, the proxy
// override), at most 5 MB per answer, refused while it arrives. Decoding runs
// on a worker under an allocation limit, at the size asked for, so a small
// file that claims a huge picture cannot exhaust memory. One request per
// address is shared by all its users; the result stays in a memory cache by
// address.
//
//   std::shared_ptr<RemoteImage> image = remoteImageLoader().load(url, QSize(690, 300));
//   connect(image.get(), &RemoteImage::changed, this, [this] { update(); });
//   if (image->status() == RemoteImage::Status::loaded) p.drawImage(rect, image->image());

#include <list>
#include <map>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

namespace corvanta::shell {
class HttpClient;
class HttpCancelToken;
}

namespace corvanta::widgets {

class RemoteImageLoader;

// The state of one address, shared by everyone who shows it.
class RemoteImage : public QObject, public std::enable_shared_from_this<RemoteImage> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoteImage)

public:
    enum class Status { loading, loaded, failed };

    explicit RemoteImage(QString url, QObject* parent = nullptr);

    const QString& url() const { return url_; }
    Status status() const { return status_; }
    bool isLoading() const { return status_ == Status::loading; }
    bool isLoaded() const { return status_ == Status::loaded; }
    bool isFailed() const { return status_ == Status::failed; }
    // Decoded no larger than the largest size asked for so far (aspect kept).
    const QImage& image() const { return image_; }
    // The picture's own size, once decoded.
    QSize sourceSize() const { return sourceSize_; }
    // Bytes read over the announced length while loading; none while the
    // length is unknown.
    std::optional<double> loadedFraction() const;
    // Why it failed (for logs and tests; not shown to the user).
    const QString& error() const { return error_; }

    // Asks for the picture to fit within size (device pixels); decodes again
    // from the kept file when size is larger than the one decoded.
    void request(QSize size);

signals:
    void changed();

private:
    friend class RemoteImageLoader;
    void setProgress(qint64 received, qint64 total);
    void setFile(QByteArray bytes);
    void setDecoded(QImage image, QSize sourceSize, QSize box);
    void fail(const QString& why);
    void decode();

    QString url_;
    Status status_ = Status::loading;
    QImage image_;
    QSize sourceSize_;
    QByteArray file_;
    QSize wanted_;       // the largest box asked for
    QSize decodedFor_;   // the box image_ was decoded for
    bool decoding_ = false;
    qint64 received_ = 0;
    qint64 total_ = -1;
    QString error_;
};

struct RemoteImageLimits {
    qint64 maxBytes = 5 * 1024 * 1024;
    int allocationLimitMb = 32;
    // Decoded pictures and kept files above this are dropped, least recently
    // used first, when nobody shows them.
    qint64 cacheBytes = 64 * 1024 * 1024;
};

class RemoteImageLoader {
public:
    explicit RemoteImageLoader(RemoteImageLimits limits = {});
    ~RemoteImageLoader();
    RemoteImageLoader(const RemoteImageLoader&) = delete;
    RemoteImageLoader& operator=(const RemoteImageLoader&) = delete;

    // The shared state of url, asked to fit within size. An address that is
    // not http or https fails at once.
    std::shared_ptr<RemoteImage> load(const QString& url, QSize size = {});

    static bool isAllowed(const QString& url);
    const RemoteImageLimits& limits() const { return limits_; }
    // Addresses held in the cache.
    std::size_t cachedCount() const { return cache_.size(); }
    void clear();

    // Decodes bytes to fit within box (device pixels, empty: full size) under
    // the allocation limit; a null image and the reason on failure. Runs on
    // any thread.
    static QImage decode(const QByteArray& bytes, QSize box, QSize* sourceSize, QString* error);

private:
    friend class RemoteImage;
    void touch(const QString& url);
    void trim();
    void forget(const QString& url);

    RemoteImageLimits limits_;
    // Shared with the running requests, which cancel when the loader goes.
    std::shared_ptr<shell::HttpClient> client_;
    std::shared_ptr<shell::HttpCancelToken> cancel_;
    std::map<QString, std::shared_ptr<RemoteImage>> cache_;
    std::list<QString> recent_;  // most recent first
    // Lets a finished request find its loader, if it still exists.
    std::shared_ptr<RemoteImageLoader*> self_;
};

// The loader of this process: the installed one, else one made on first use.
RemoteImageLoader& remoteImageLoader();
// Tests install a fresh loader (an empty cache); gives the previous one.
RemoteImageLoader* setRemoteImageLoader(RemoteImageLoader* loader);

}  // namespace corvanta::widgets
