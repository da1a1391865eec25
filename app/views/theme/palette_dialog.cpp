/*
 * Lets the user pick a seed colour on a wheel and previews the scheme it yields on a single
 * button. A wheel change lands in wheelColor_, whose listener unlocks confirmation and copies the
 * colour to color_; that one's listener relabels the button and reseeds the scope around it. The
 * scope rebuilds its theme from the surrounding one with only the colours replaced. The route
 * carries the result back to the awaiting caller.
 */
#include "views/theme/palette_dialog.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "l10n/localized_messages.h"
#include "storage/color_scheme.h"
#include "widgets/button.h"
#include "widgets/color_wheel.h"
#include "widgets/dialog_frame.h"
#include "widgets/dialog_route.h"
#include "widgets/route.h"
#include "widgets/theme_scope.h"

namespace corvanta::views {

using namespace widgets;

ThemeSeedScope::ThemeSeedScope(base::rx::Container& container, std::uint32_t color, QWidget* child, QWidget* parent)
    : QWidget(parent), container_(container), color_(color), child_(child), scope_(new ThemeScope(this))
{
    child_->setParent(this);
    refresh();
}

void ThemeSeedScope::setColor(std::uint32_t color)
{
    if (color == color_)
        return;
    color_ = color;
    refresh();
}

QSize ThemeSeedScope::sizeHint() const
{
    return child_->sizeHint();
}

void ThemeSeedScope::showEvent(QShowEvent*)
{
    // The constructor's refresh may run before the parents are joined to a themed tree, as with
    // content in PaletteDialog, so the ambient theme is looked up again here.
    refresh();
}

void ThemeSeedScope::resizeEvent(QResizeEvent*)
{
    child_->setGeometry(rect());
}

void ThemeSeedScope::refresh()
{
    // The search starts at the parent because scope_ sits on this widget and holds the seeded
    // theme, not the ambient one.
    const ThemeScope* ambientScope = parentWidget() ? ThemeScope::find(parentWidget()) : nullptr;
    const Theme& ambient = ambientScope ? ambientScope->current() : Theme::of(nullptr);
    const core::Brightness brightness = ambient.colors.brightness;
    Theme seeded = ambient;
    seeded.colors = container_.read(storage::genColorSchemeProvider({brightness, color_, true}));
    // Both slots get the same theme, so the seeded colours apply whichever mode is set below.
    scope_->setThemes(seeded, seeded);
    scope_->setMode(brightness == core::Brightness::dark ? core::ThemeMode::dark : core::ThemeMode::light);
    child_->update();
}

QString PaletteDialog::hexText(std::uint32_t argb)
{
    // The mask drops alpha and the padding keeps leading zeros: 0xFF00A1B2 gives "#00A1B2".
    return QStringLiteral("#%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

PaletteDialog::PaletteDialog(base::rx::Container& container, QWidget* parent) : QWidget(parent)
{
    const l10n::LocalizedMessages msgs;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    wheel_ = new ColorWheel(wheelColor_, content, 250);
    wheel_->setFixedSize(250, 250);
    column->addWidget(wheel_, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    colorButton_ = new Button(hexText(color_.value().rgba()), ButtonStyle::filled());
    seed_ = new ThemeSeedScope(container, color_.value().rgba(), colorButton_, content);
    column->addWidget(seed_, 0, Qt::AlignHCenter);

    auto* cancel = new Button(msgs.cancel(), ButtonStyle::text());
    connect(cancel, &Button::clicked, this, [this] {
        if (Route* route = Route::of(this))
            route->close(std::nullopt);
    });
    confirm_ = new Button(msgs.confirm(), ButtonStyle::text());
    confirm_->setEnabled(false);
    connect(confirm_, &Button::clicked, this, [this] { confirm(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DialogFrame(msgs.palette(), content, {cancel, confirm_}));

    wheelColor_.listen(this, [this](const QColor& c) {
        // A separate flag is needed because color_ holds a valid colour from the start and cannot
        // show whether the wheel was used.
        picked_ = true;
        confirm_->setEnabled(true);
        color_.set(c);
    });
    color_.listen(this, [this](const QColor& c) {
        colorButton_->setText(hexText(c.rgba()));
        seed_->setColor(c.rgba());
        // The new label can change the button's size hint, which the scope forwards, so the layout
        // must ask again.
        seed_->updateGeometry();
    });
}

void PaletteDialog::confirm()
{
    // No colour is stored before the wheel gave one.
    if (!picked_)
        return;
    if (Route* route = Route::of(this))
        route->closeWith<std::uint32_t>(color_.value().rgba());
}

QCoro::Task<std::optional<std::uint32_t>> showPaletteDialog(QWidget* context, base::rx::Container& container)
{
    // The dialog keeps a reference to the container, which must therefore outlive it.
    base::rx::Container* c = &container;
    auto task = showAnimatedDialog<std::uint32_t>(context, [c] { return new PaletteDialog(*c); });
    auto color = co_await task;
    co_return color;
}

}  // namespace corvanta::views
