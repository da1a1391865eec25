#pragma once
// A text that remembers the catalogue message it came from, so that whoever
// shows it can show the same message again after a language change. It is a
// QString: code that only reads it never notices. Every getter of the message
// accessor gives one, composed() one made of several; a text made any other
// way (from the panel, formatted in place) is fixed and stays as it is.
//
//   l10n::Text title = msgs.plans();      // "Plans"
//   loadLocalizedMessages(japanese);
//   title.refresh();                      // "プラン"
//   l10n::Text::composed([msgs] { return msgs.tools() + msgs.settings(); });

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

namespace corvanta::l10n {

class Text : public QString {
public:
    Text() = default;
    Text(const QString& text) : QString(text) {}
    Text(QString&& text) : QString(std::move(text)) {}
    Text(const char* text) : QString(QString::fromUtf8(text)) {}

    // Message keyIndex with args, in the active locale.
    static Text message(int keyIndex, QStringList args = {});
    // What make gives (it reads the catalogue), made again in each language.
    static Text composed(std::function<QString()> make);

    // Whether it still holds the message it was made from (a change made
    // through QString's own members makes it a fixed text).
    bool isMessage() const;
    // The same message in the active locale; a fixed text as it is.
    Text current() const;
    // Becomes current(); whether the text changed.
    bool refresh();

private:
    int key_ = -1;
    QStringList args_;
    std::shared_ptr<const std::function<QString()>> make_;
    const QChar* shown_ = nullptr;  // the data it held when made
};

}  // namespace corvanta::l10n
