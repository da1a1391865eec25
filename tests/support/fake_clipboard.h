#pragma once
// A clipboard that keeps the texts it was given, in order; installs itself
// for its lifetime.

#include <QStringList>

#include "platform/clipboard.h"

namespace corvanta::test {

class FakeClipboard final : public platform::Clipboard {
public:
    FakeClipboard() : previous_(platform::setClipboard(this)) {}
    ~FakeClipboard() override { platform::setClipboard(previous_); }
    FakeClipboard(const FakeClipboard&) = delete;
    FakeClipboard& operator=(const FakeClipboard&) = delete;

    QStringList texts;

    QCoro::Task<> setClipboardText(QString text) override
    {
        texts << text;
        co_return;
    }
    QString clipboardText() override { return texts.isEmpty() ? QString() : texts.last(); }

private:
    platform::Clipboard* previous_;
};

}  // namespace corvanta::test
