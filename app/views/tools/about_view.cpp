/*
 * Builds the about page from a header card wrapped in a tap counter and a tile that starts the
 * update check. A left release on the header reaches handleTap, and the fifth in a series runs the
 * callback that stores developerMode and shows a message. The tile starts a detached coroutine
 * that knows the page through a QPointer, since the page may close while the fetch runs. The
 * result goes to the update dialog if the page still exists; an exception becomes a message on the
 * page or, without it, a global one.
 */
#include "views/tools/about_view.h"

#include <exception>

#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

#include "base/coro.h"
#include "l10n/localized_messages.h"
#include "storage/config_providers.h"
#include "storage/global_state.h"
#include "views/settings/setting_tiles.h"
#include "widgets/app_card.h"
#include "widgets/page_scaffold.h"
#include "widgets/setting_tile.h"
#include "widgets/text_label.h"
#include "window/app_controller.h"
#include "window/message_host.h"
#include "window/safe_run.h"

namespace corvanta::views {

using namespace widgets;

// ---- MultiTapDetector ----

MultiTapDetector::MultiTapDetector(QWidget* child, std::function<void()> onMultiTap, QWidget* parent)
    : QWidget(parent), onMultiTap_(std::move(onMultiTap))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    // The child shows; the taps come here.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

MultiTapDetector::~MultiTapDetector()
{
    // Cancels a pending timer together with the count, so none is left running for a dead
    // detector.
    resetSeries();
}

// With releases at 0, 400 and 800 ms the count goes 1, 2, 3, as the timer starts anew at every
// tap. If the next one comes at 1400 ms, the timer has fired at 1300 and the count is 1 again.
void MultiTapDetector::handleTap()
{
    ++tapCount_;
    if (tapCount_ >= taps) {
        // The series ends before the callback runs, so the callback sees a count of zero and a
        // sixth tap begins a new series.
        resetSeries();
        if (onMultiTap_)
            onMultiTap_();
        return;
    }
    // The earlier timer counts from the previous tap; left running, it would clear the count in
    // the middle of a series.
    if (resetTimer_)
        resetTimer_->cancel();
    QPointer<MultiTapDetector> self(this);
    resetTimer_ = base::scheduler().singleShot(gap, [self] {
        if (self)
            self->resetSeries();
    });
}

void MultiTapDetector::resetSeries()
{
    tapCount_ = 0;
    if (resetTimer_) {
        resetTimer_->cancel();
        resetTimer_.reset();
    }
}

void MultiTapDetector::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged away and released outside the bounds is not a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        handleTap();
}

// ---- the page ----

void enableDeveloperMode(QWidget* context, rx::Container& c)
{
    c.notifier(storage::appSettingProvider).updateAppSettingState([](core::AppSettingProps p) {
        p.developerMode = true;
        return p;
    });
    window::showCommonMessage(context, l10n::LocalizedMessages().developerModeEnableTip());
}

// The parameters are taken by value, so they live in the coroutine frame across the suspensions,
// after the caller has returned.
QCoro::Task<> checkUpdateFromAbout(QPointer<QWidget> page, FetchOffer fetch)
{
    if (!page)
        co_return;
    const l10n::LocalizedMessages msgs;
    try {
        FetchOffer source = fetch ? fetch : FetchOffer([] { return window::appController().fetchUpdateOffer(); });
        auto running = window::safeRun(source, {.title = msgs.checkUpdate()});
        // The outer optional is what safeRun adds, the inner one is the fetch's own result. The
        // dialog takes a single layer, so an empty outer one is passed on as no offer.
        std::optional<std::optional<base::Json>> offer = co_await running;
        // The page can be destroyed during the await, so it is tested again; without it the offer
        // is dropped and no dialog opens.
        if (page) {
            auto showing = window::appController().showUpdateDialog(offer ? *offer : std::nullopt, true);
            co_await showing;
        }
    } catch (const std::exception& e) {
        const QString text = msgs.checkError() + QStringLiteral(": ") + QString::fromUtf8(e.what());
        if (page)
            window::showCommonMessage(page, text);
        else
            window::showGlobalMessage(text);
    }
}

AboutView::AboutView(rx::Container& c, QWidget* parent) : QWidget(parent)
{
    const l10n::LocalizedMessages m;
    // The tap callback keeps this pointer beyond the constructor, so the container must outlive
    // the page.
    rx::Container* cp = &c;

    auto* header = new QWidget;
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 24, 16, 24);
    headerColumn->setSpacing(12);
    auto* icon = new QLabel;
    const QPixmap pixmap(QStringLiteral(":/assets/images/icon_white.png"));
    icon->setPixmap(pixmap.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->setFixedSize(64, 64);
    auto* iconBox = new AppCard(CommonCardType::filled);
    iconBox->setRadius(20);
    iconBox->contentLayout()->setContentsMargins(8, 8, 8, 8);
    iconBox->contentLayout()->addWidget(icon, 0, Qt::AlignCenter);
    iconBox->setFixedSize(96, 96);
    headerColumn->addWidget(iconBox, 0, Qt::AlignHCenter);
    auto* version = new TextLabel(storage::versionText(), &TextTheme::titleLarge, &ColorScheme::onSurface);
    version->setAlignment(Qt::AlignCenter);
    headerColumn->addWidget(version);
    auto* desc = new TextLabel(m.desc(), &TextTheme::bodyMedium, &ColorScheme::onSurfaceVariant);
    desc->setAlignment(Qt::AlignCenter);
    desc->setWordWrap(true);
    headerColumn->addWidget(desc);
    auto* card = new AppCard(CommonCardType::plain);
    card->contentLayout()->addWidget(header);

    // The card and everything in it let the mouse through, so a tap on the icon or the texts
    // counts as well.
    detector_ = new MultiTapDetector(card, [this, cp] { enableDeveloperMode(this, *cp); });

    auto* check = new SettingTile({.title = m.checkUpdate(),
                                   .insets = QMargins(16, 0, 16, 0),
                                   .onTap = [this] { base::detach(checkUpdateFromAbout(this)); }});

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    column->addWidget(detector_);
    column->addWidget(check);

    PageScaffoldOptions o;
    o.title = m.about();
    o.body = buildSettingsList({body});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageScaffold(std::move(o)));
}

}  // namespace corvanta::views
