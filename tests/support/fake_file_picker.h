#pragma once
// A file picker that records each request and answers with the next scripted
// choice (none: cancelled); installs itself for its lifetime.

#include <deque>
#include <functional>
#include <vector>

#include "platform/file_picker.h"

namespace corvanta::test {

class FakeFilePicker final : public platform::FilePicker {
public:
    FakeFilePicker() : previous_(platform::setFilePicker(this)) {}
    ~FakeFilePicker() override { platform::setFilePicker(previous_); }
    FakeFilePicker(const FakeFilePicker&) = delete;
    FakeFilePicker& operator=(const FakeFilePicker&) = delete;

    std::deque<std::optional<QString>> answers;
    std::vector<platform::SaveFileRequest> saves;
    std::vector<platform::OpenFileRequest> opens;
    std::function<void()> whileOpen;  // runs while a dialog is "open"

    QCoro::Task<std::optional<QString>> saveFile(platform::SaveFileRequest request) override
    {
        saves.push_back(request);
        if (whileOpen)
            whileOpen();
        co_return next();
    }
    QCoro::Task<std::optional<QString>> openFile(platform::OpenFileRequest request) override
    {
        opens.push_back(request);
        if (whileOpen)
            whileOpen();
        co_return next();
    }

private:
    std::optional<QString> next()
    {
        if (answers.empty())
            return std::nullopt;
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    platform::FilePicker* previous_;
};

}  // namespace corvanta::test
