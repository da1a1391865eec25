// Panel texts as the notice centre and the plans page show them: a notice
// with headings, a table, a quote, code and a rule; one with emoji short
// codes, heading links and colour swatches; a notice with a loaded
// and a failed image; a compact plan description. Artefacts to look at.

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "commerce/rich_text/rich_text_view.h"
#include "demo_panel.h"
#include "support/run_task.h"
#include "widgets/animation_controller.h"
#include "widgets/remote_image.h"
#include "widgets/theme.h"
#include "widgets/theme_scope.h"

namespace corvanta::commerce {
namespace {

// Renders panel texts into picture files, once for each theme mode, for a person to look at; the
// automatic checks only cover that windows appear, images settle and files get written. Each scene
// makes a fresh page, adds its widgets to the page's column, closes the column with a stretch so
// they stay at the top, and hands the page to the save helper, which shows, grabs and writes it. A
// page carries its own theme scope and paints its own background, so a scene's colours follow the
// mode it was built with. The image loader and the animation switch are shared, so they are set
// before the first page and put back after the last.
class TextPage : public QWidget {
public:
    explicit TextPage(core::ThemeMode mode) : scope_(new widgets::ThemeScope(this))
    {
        scope_->setMode(mode);
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(24, 16, 24, 16);
        column_->setSpacing(12);
        // With 24 of margin on each side, 680 leaves 632 for the text, the width the image scene
        // later asks a height for.
        resize(680, 580);
    }
    QVBoxLayout* column() const { return column_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // QWidget's own paint handler draws nothing, so the surface colour is filled in here; it
        // is looked up on each paint through the page's theme scope.
        QPainter p(this);
        p.fillRect(rect(), widgets::Theme::of(this).colors.surface);
    }

private:
    widgets::ThemeScope* scope_;
    QVBoxLayout* column_;
};

const char* noticeText = R"(# Service notice

## Maintenance window
Nodes in **Tokyo** and *Singapore* restart on Sunday. Details on [the status page](https://status.example.com).

> Connections resume by themselves; there is nothing to do.

| Region | Starts | Lasts |
|---|---|---|
| Tokyo | 02:00 | 20 min |
| Singapore | 03:00 | 15 min |

### Client settings
Run `corvanta --check` or paste this:

```
mixed-port: 7890
allow-lan: false
```

---
- [x] Renew before the 1st
- [ ] Read the new rules)";

// What the web adds: short codes, headings that links reach, colour swatches.
const char* webNoticeText = R"(# New look :tada:

Jump to [the colours](#colours) or [the second colours](#colours-1). Thanks :heart: :+1:, and :nope: stays.

## Colours
The accent is `#1E88E5`, the warning `rgb(255, 152, 0)`, the success `hsl(122, 39%, 49%)`, short `#e53`.

## Colours
Not a colour: `#12345`. In a block nothing changes:

```
accent: `#1E88E5` :smile:
```)";

TEST(Screenshots, RichText)
{
    widgets::AnimationController::setJumpToEnd(true);
    standins::DemoPanel panel;
    widgets::RemoteImageLoader loader;
    // The old loader is kept because the new one is a local: its address must not stay installed
    // once the test returns.
    widgets::RemoteImageLoader* previous = widgets::setRemoteImageLoader(&loader);
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    // Both addresses go into a single arg call, which fills the two places in one pass, so a
    // percent sign in the first address can't be taken for a marker.
    const QString images = QStringLiteral("<p>The new banner:</p><p><img src=\"%1\"></p><p>An old one:</p>"
                                          "<p><img src=\"%2\" alt=\"Spring offer\"></p>")
                               .arg(panel.url(QStringLiteral("/images/banner-2.png")),
                                    panel.url(QStringLiteral("/images/gone.png")));
    const QString plan = QStringLiteral("<p><strong>200 GB</strong> a month, 3 devices</p><ul><li>All regions</li>"
                                        "<li>Streaming unlocked</li></ul><p>See <a href=\"https://example.com\">terms</a></p>");
    for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
        const QString theme = mode == core::ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light");
        // Defined inside the loop because the file name needs the current theme. An ASSERT in a
        // lambda returns from the lambda alone, so a page that never gets exposed is recorded as a
        // failure and the remaining scenes still run.
        const auto save = [&](QWidget& page, const QString& name) {
            page.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
            // For instance, notice-images in dark mode becomes notice-images-dark-680.png.
            const QString file = QStringLiteral("%1/%2-%3-680.png").arg(dir, name, theme);
            EXPECT_TRUE(page.grab().save(file)) << file.toStdString();
        };
        {
            TextPage page(mode);
            page.column()->addWidget(buildNoticeRichText(QString::fromUtf8(noticeText)));
            page.column()->addStretch();
            save(page, QStringLiteral("notice-rich-text"));
        }
        {
            TextPage page(mode);
            page.column()->addWidget(buildNoticeRichText(QString::fromUtf8(webNoticeText)));
            page.column()->addStretch();
            save(page, QStringLiteral("notice-web-markdown"));
        }
        {
            TextPage page(mode);
            auto* notice = buildNoticeRichText(images);
            page.column()->addWidget(notice);
            page.column()->addStretch();
            page.show();
            (void)notice->heightForWidth(632);
            // The text has been laid out at 632 before this wait, so its images are known by now.
            // A failed image leaves the loading count just as a loaded one does; otherwise the
            // second address would hold the loop until it gave up.
            ASSERT_TRUE(test::processEventsUntil([&] { return notice->loadingImages() == 0; }));
            // Settled images change the notice's height. Activating the layout applies that at
            // once, instead of leaving it to a layout request that may come after the grab.
            page.layout()->activate();
            save(page, QStringLiteral("notice-images"));
        }
        {
            TextPage page(mode);
            for (bool compact : {false, true}) {
                auto* label = new QLabel(compact ? QStringLiteral("compact") : QStringLiteral("regular"));
                page.column()->addWidget(label);
                // Without the alignment the column would stretch the text to its full width;
                // aligned left, it keeps the width of its size hint, which is what this picture is
                // meant to show.
                page.column()->addWidget(buildCompactRichText(plan, compact), 0, Qt::AlignLeft);
            }
            page.column()->addStretch();
            save(page, QStringLiteral("compact-plan"));
        }
    }
    widgets::setRemoteImageLoader(previous);
    widgets::AnimationController::setJumpToEnd(false);
}

}  // namespace
}  // namespace corvanta::commerce
