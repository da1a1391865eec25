// The QR code as the payment card shows it, in both themes and in its error
// state: artefacts to look at, not assertions.

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "commerce/qr_code_view.h"
#include "widgets/theme.h"
#include "widgets/theme_scope.h"

namespace corvanta::commerce {
namespace {

using widgets::Theme;

// A 220 x 220 card with 8 of padding around the code, on the window's surface.
class QrWindow : public QWidget {
public:
    // Builds a themed window around one QR code. The mode is set before the theme is read, because
    // the colours are handed to the code here, once, and do not follow a later change of mode. The
    // scope, the card and the code are all owned through their parents.
    QrWindow(const QString& text, core::ThemeMode mode)
        : scope_(new widgets::ThemeScope(this))
    {
        scope_->setMode(mode);
        const Theme& theme = scope_->current();
        auto* layout = new QVBoxLayout(this);
        layout->setAlignment(Qt::AlignCenter);
        card_ = new QWidget(this);
        // The fixed size less the padding on both sides leaves 220 - 2 * 8 = 204, enough for the
        // code drawn at 200.
        card_->setFixedSize(220, 220);
        auto* inner = new QVBoxLayout(card_);
        inner->setContentsMargins(8, 8, 8, 8);
        auto* qr = new QrCodeView(card_);
        qr->setDrawnSize(200);
        qr->setQuietZone(10);
        // In the dark theme the code gets plain black and white instead of the theme's colours,
        // which keeps it dark on light, as scanners expect.
        if (theme.dark())
            qr->setColors(Qt::black, Qt::white);
        else
            qr->setColors(theme.colors.onSurface, theme.colors.surface);
        qr->setText(text);
        inner->addWidget(qr, 0, Qt::AlignCenter);
        layout->addWidget(card_);
        resize(680, 580);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.fillRect(rect(), theme.colors.surface);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The outline is one unit wide and centred on its path. Moved in by half a unit, an edge
        // at 230 is drawn along 230.5 and fills the pixel from 230 to 231; on the whole number it
        // would be smeared over two.
        path.addRoundedRect(QRectF(card_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        p.fillPath(path, theme.colors.surface);
        p.setPen(QPen(theme.colors.outline, 1));
        p.drawPath(path);
    }

private:
    widgets::ThemeScope* scope_;
    QWidget* card_ = nullptr;
};

TEST(Screenshots, QrCodeView)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString payload = QStringLiteral("https://pay.example/checkout?trade_no=2024061512345678&amount=1999");
    const struct {
        const char* name;
        QString text;
        double dpr;
    } shots[] = {{"qr-code", payload, 1.0}, {"qr-code-error", QString(), 1.0}, {"qr-code-hidpi", payload, 2.0}};
    for (const auto& shot : shots) {
        for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
            QrWindow window(shot.text, mode);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            // The image holds device pixels: at a ratio of 2 the 680 x 580 window needs 1360 x
            // 1160. The ratio must be set before rendering, or the window would fill only the top
            // left quarter.
            QImage image(window.size() * shot.dpr, QImage::Format_ARGB32);
            image.setDevicePixelRatio(shot.dpr);
            window.render(&image);
            const QString file
                = QStringLiteral("%1/%2-%3-680.png")
                      .arg(dir, QLatin1String(shot.name),
                          mode == core::ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"));
            EXPECT_TRUE(image.save(file)) << file.toStdString();
        }
    }
}

}  // namespace
}  // namespace corvanta::commerce
