#pragma once
// The notices at the top of the home page: one line per notice (its title,
// "Notice center" without one), each opening the notice in its dialog.
// Nothing at all (no height) without notices.
//
//   banner->setNotices(visibleNotices);

#include <vector>

#include <QWidget>

#include "base/json.h"
#include "l10n/text.h"

class QVBoxLayout;

namespace corvanta::widgets {

// A notice map's "title" and "content" as shown: the title when it is a
// text, else fallbackTitle (a catalogue text follows the language while
// shown); the content when it is a text, else empty.
l10n::Text noticeTitle(const base::Json& notice, const l10n::Text& fallbackTitle);
QString noticeContent(const base::Json& notice);

class NoticeBanner : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoticeBanner)

public:
    explicit NoticeBanner(std::vector<base::Json> notices = {}, QWidget* parent = nullptr);
    void setNotices(std::vector<base::Json> notices);
    const std::vector<base::Json>& notices() const { return notices_; }
    // The line of notice i (tests).
    QWidget* line(int i) const;
    int lineCount() const { return static_cast<int>(lines_.size()); }

private:
    void rebuild();

    std::vector<base::Json> notices_;
    QVBoxLayout* column_;
    std::vector<QWidget*> lines_;
};

}  // namespace corvanta::widgets
