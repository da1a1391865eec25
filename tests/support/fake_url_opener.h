#pragma once
// An opener that records the links it was handed (after the scheme check of
// the real one), applications registered for the schemes it is given;
// installs itself for its lifetime.

#include <set>
#include <vector>

#include "platform/url_opener.h"

namespace corvanta::test {

class FakeUrlOpener final : public platform::UrlOpener {
public:
    FakeUrlOpener() : previous_(platform::setUrlOpener(this)) {}
    ~FakeUrlOpener() override { platform::setUrlOpener(previous_); }
    FakeUrlOpener(const FakeUrlOpener&) = delete;
    FakeUrlOpener& operator=(const FakeUrlOpener&) = delete;

    std::vector<QUrl> opened;
    bool succeeds = true;
    // The schemes an application is "registered" for.
    std::set<QString> appSchemes;

    QCoro::Task<bool> hasAppFor(QString scheme) const override { co_return appSchemes.contains(scheme); }

protected:
    bool handOver(const QUrl& url) override
    {
        opened.push_back(url);
        return succeeds;
    }

private:
    platform::UrlOpener* previous_;
};

}  // namespace corvanta::test
