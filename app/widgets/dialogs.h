#pragma once
// The shared dialogs, each opened as a coroutine on the root navigator.
//
//   auto ok = co_await showConfirmDialog(this, msgs.tip(), msgs.cacheCorrupt());
//   if (ok == true) clear();                       // false: Cancel; none: barrier
//   auto v = co_await showOptionsDialog<Mode>(this, title, modes, current, text);
//   auto port = co_await showTextInputDialog(this, {.title = t, .initial = "7890", .validator = check});

#include <functional>
#include <optional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "l10n/text.h"
#include "widgets/dialog_route.h"

namespace corvanta::widgets {

class Button;
class TextField;

// true on Confirm, false on Cancel, none on the barrier or when the route
// goes away. content: a text, or a widget (taken over).
QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* context, const QString& title, const QString& text);
QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* context, const QString& title, QWidget* content);

// The list of an options dialog: one row per text, the current one marked;
// a click closes the route with the row's index.
class OptionsDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OptionsDialog)

public:
    OptionsDialog(const QString& title, const QStringList& texts, int current, QWidget* parent = nullptr);
    // The row widgets (for tests).
    const std::vector<QWidget*>& rows() const { return rows_; }

private:
    std::vector<QWidget*> rows_;
};

// Gives the chosen option, none when the dialog is dismissed.
template <typename T>
QCoro::Task<std::optional<T>> showOptionsDialog(QWidget* context, QString title, std::vector<T> options,
                                                std::optional<T> current, std::function<QString(const T&)> textOf)
{
    QStringList texts;
    int currentIndex = -1;
    for (std::size_t i = 0; i < options.size(); ++i) {
        texts << textOf(options[i]);
        if (current && options[i] == *current)
            currentIndex = static_cast<int>(i);
    }
    auto task = showAnimatedDialog<int>(context, [title, texts, currentIndex] {
        return new OptionsDialog(title, texts, currentIndex);
    });
    const std::optional<int> index = co_await task;
    if (!index || *index < 0 || *index >= static_cast<int>(options.size()))
        co_return std::nullopt;
    co_return options[static_cast<std::size_t>(*index)];
}

struct TextInputOptions {
    // Catalogue texts, so that options kept for a later opening can be
    // taken in the language of that moment (l10n::Text::current()).
    l10n::Text title;
    QString initial;
    l10n::Text suffix;
    std::optional<QString> resetValue;
    // The error text for a value, none when it is valid.
    std::function<std::optional<QString>(const QString&)> validator;
};

// A text field validated as the user types: Confirm closes with the text
// only while it is valid; Reset (shown while a reset value is given and
// differs from the text) closes with the reset value, unvalidated.
class TextInputDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextInputDialog)

public:
    explicit TextInputDialog(TextInputOptions options, QWidget* parent = nullptr);

    TextField* field() const { return field_; }
    Button* confirmButton() const { return confirm_; }
    Button* resetButton() const { return reset_; }
    // Validates; closes the route with the text when valid.
    void confirm();

private:
    void onTextChanged(const QString& text);

    TextInputOptions options_;
    TextField* field_;
    Button* confirm_;
    Button* reset_ = nullptr;
};

QCoro::Task<std::optional<QString>> showTextInputDialog(QWidget* context, TextInputOptions options);

}  // namespace corvanta::widgets
