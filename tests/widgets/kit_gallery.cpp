/*
 * Builds sample pages of the kit's widgets and stacks them in one window. The window's constructor
 * takes a control name, picks the builder for it and adds a caption and the finished page to its
 * column; "all" repeats this for the names from controls(). Builders return widgets without a
 * parent, and the window's layout adopts them when they are added. The one piece of window state a
 * builder receives is the notifier behind the colour wheel.
 */
#include "kit_gallery.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "widgets/app_card.h"
#include "widgets/app_scrollbar.h"
#include "widgets/boxes.h"
#include "widgets/button.h"
#include "widgets/chips.h"
#include "widgets/color_scheme_box.h"
#include "widgets/color_wheel.h"
#include "widgets/empty_state_view.h"
#include "widgets/expand_arrow_icon.h"
#include "widgets/flow_layout.h"
#include "widgets/hideable_child.h"
#include "widgets/icon_button.h"
#include "widgets/icons.h"
#include "widgets/progress.h"
#include "widgets/segmented_button.h"
#include "widgets/slide_cross_fade.h"
#include "widgets/switch.h"
#include "widgets/tab_bar.h"
#include "widgets/text_field.h"
#include "widgets/theme_scope.h"

namespace corvanta::widgets::gallery {

namespace {

using namespace std::chrono_literals;

// A caption in the title style of the theme.
class Caption : public QWidget {
public:
    Caption(QString text, bool small = false) : text_(std::move(text)), small_(small)
    {
        // The height is fixed so that a caption keeps its hint of 20 or 28 pixels when the column
        // has room to spare; the width may still grow.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {200, small_ ? 20 : 28}; }

protected:
    // Font and colours are looked up at each paint and not stored, because a caption is built
    // before it has a parent and so before it stands under the window's theme scope.
    void paintEvent(QPaintEvent*) override
    {
        const Theme& t = Theme::of(this);
        QPainter p(this);
        p.setFont((small_ ? t.text.labelMedium : t.text.titleMedium).font());
        p.setPen(small_ ? t.colors.onSurfaceVariant : t.colors.onSurface);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    QString text_;
    bool small_;
};

// Puts the widgets into a new box in the order given, with the same gap between neighbours and
// between lines. The caller must still add the box to a layout.
QWidget* row(std::initializer_list<QWidget*> widgets, int gap = spacing::m)
{
    auto* box = new QWidget;
    auto* layout = new FlowLayout(box, gap, gap);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    return box;
}

QWidget* buttons()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setSpacing(spacing::m);
    // The pairs must have one common type to form a list. They do, because std::pair deduces const
    // char* from the names whatever their length.
    auto styles = {std::pair{"Filled", ButtonStyle::filled()}, std::pair{"Tonal", ButtonStyle::tonal()},
                   std::pair{"Outlined", ButtonStyle::outlined()}, std::pair{"Text", ButtonStyle::text()},
                   std::pair{"Elevated", ButtonStyle::elevated()}};
    for (const auto& [name, style] : styles) {
        // Each style gives a small caption and a row of the same five states, so a style added to
        // the list above needs no other change.
        auto* plain = new Button(QString::fromLatin1(name), style);
        auto* withIcon = new Button(QStringLiteral("Refresh"), style);
        withIcon->setIconCode(0xE514);
        auto* busy = new Button(QStringLiteral("Saving"), style);
        busy->setBusy(true);
        auto* disabled = new Button(QStringLiteral("Disabled"), style);
        disabled->setEnabled(false);
        // The loop holds the style by const reference, so the compact form is a separate value and
        // the other buttons keep the normal one.
        auto* compact = new Button(QStringLiteral("Compact"), style.compact());
        v->addWidget(new Caption(QString::fromLatin1(name), true));
        v->addWidget(row({plain, withIcon, busy, disabled, compact}));
    }
    // The stretch takes the height left over; without it the rows would be spread down the page.
    v->addStretch();
    return page;
}

QWidget* iconButtons()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    for (const auto& [name, style] :
         {std::pair{"Standard", IconButtonStyle::standard()}, std::pair{"Filled", IconButtonStyle::filled()},
          std::pair{"Tonal", IconButtonStyle::tonal()}, std::pair{"Outlined", IconButtonStyle::outlined()}}) {
        // Busy and disabled buttons need a call after construction, so they are made ahead of the
        // row; the others can be created inside its list.
        auto* busy = new IconButton(0xE514, style);
        busy->setBusy(true);
        auto* disabled = new IconButton(0xE1B9, style);
        disabled->setEnabled(false);
        v->addWidget(new Caption(QString::fromLatin1(name), true));
        v->addWidget(row({new IconButton(0xE047, style), new IconButton(0xE514, style), new IconButton(0xE21A, style),
                          new IconButton(0xE57F, style), busy, disabled}));
    }
    v->addWidget(new Caption(QStringLiteral("Icons"), true));
    auto* icons = new QWidget;
    auto* flow = new FlowLayout(icons, 10, 10);
    // The sheet follows the icon table: an entry added there appears here without an edit, and the
    // page grows by one 24 pixel icon.
    for (IconCode code : iconCodes())
        flow->addWidget(new MaterialIcon(code, 24));
    v->addWidget(icons);
    v->addStretch();
    return page;
}

QWidget* switches()
{
    // Together with the untouched Switch in the row below, these make the four pairings of off and
    // on with enabled and disabled.
    auto* on = new Switch;
    on->setChecked(true);
    auto* offDisabled = new Switch;
    offDisabled->setEnabled(false);
    auto* onDisabled = new Switch;
    onDisabled->setChecked(true);
    onDisabled->setEnabled(false);
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(new Caption(QStringLiteral("Switch"), true));
    v->addWidget(row({new Switch, on, offDisabled, onDisabled}, spacing::xl));
    v->addWidget(new Caption(QStringLiteral("Segmented button"), true));
    v->addWidget(row({new SegmentedButton({{QStringLiteral("Rule")}, {QStringLiteral("Global")},
                                           {QStringLiteral("Direct")}},
                                          0)}));
    v->addWidget(row({new SegmentedButton({{QStringLiteral("Light"), 0xE37A}, {QStringLiteral("Dark"), 0xE1B0},
                                           {QStringLiteral("Auto"), 0xF0787}},
                                          2)}));
    v->addStretch();
    return page;
}

QWidget* chips()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(new Caption(QStringLiteral("Action and delete chips"), true));
    // Built before the row because it must be disabled by a separate call; it goes in last, after
    // the enabled chips.
    auto* disabled = new CommonChip(QStringLiteral("Disabled"), 0xE21A, ChipType::action);
    disabled->setEnabled(false);
    // Chips given std::nullopt have no icon code, which here are the two of the delete type.
    v->addWidget(row({new CommonChip(QStringLiteral("Sync"), 0xE62F, ChipType::action),
                      new CommonChip(QStringLiteral("Edit"), 0xE21A, ChipType::action),
                      new CommonChip(QStringLiteral("google.com"), std::nullopt, ChipType::delete_),
                      new CommonChip(QStringLiteral("keyword"), std::nullopt, ChipType::delete_), disabled},
                     spacing::s));
    v->addWidget(new Caption(QStringLiteral("Selectable chips in a flow"), true));
    auto* flow = new QWidget;
    auto* layout = new FlowLayout(flow, spacing::s, spacing::s);
    const QStringList groups = {QStringLiteral("Proxy"),   QStringLiteral("Auto"),    QStringLiteral("Fallback"),
                                QStringLiteral("Hong Kong"), QStringLiteral("Japan"), QStringLiteral("Singapore"),
                                QStringLiteral("United States"), QStringLiteral("Streaming"), QStringLiteral("Games"),
                                QStringLiteral("Direct"), QStringLiteral("Reject"), QStringLiteral("Final")};
    // Indexes 0 and 4 pass true, which picks "Proxy" and "Japan". They are positions in the list
    // above, so inserting a name before them moves the choice to another chip.
    for (int i = 0; i < groups.size(); ++i)
        layout->addWidget(new SelectableChip(groups[i], i == 0 || i == 4));
    v->addWidget(flow);
    v->addStretch();
    return page;
}

QWidget* progress()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setSpacing(spacing::l);
    // Two indicators get a value; the plain one and the small one in the row are left without a
    // setValue call and so show the state they are built with.
    auto* quarter = new CircularProgress;
    quarter->setValue(0.25);
    auto* most = new CircularProgress;
    most->setValue(0.8);
    v->addWidget(new Caption(QStringLiteral("Circular"), true));
    v->addWidget(row({new CircularProgress, quarter, most, new CircularProgress(CircularProgressStyle::small())},
                     spacing::xl));
    v->addWidget(new Caption(QStringLiteral("Linear"), true));
    auto* bar = new LinearProgress;
    bar->setValue(0.6);
    v->addWidget(bar);
    // The second bar gets no value, for comparison with the one at 0.6 above it.
    v->addWidget(new LinearProgress);
    v->addStretch();
    return page;
}

QWidget* textFields()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setSpacing(spacing::l);
    auto* empty = new TextField;
    empty->setLabel(QStringLiteral("Test url"));
    empty->setHint(QStringLiteral("https://"));
    auto* filled = new TextField;
    filled->setLabel(QStringLiteral("Tcp keep alive interval"));
    filled->setText(QStringLiteral("30"));
    filled->setSuffix(QStringLiteral("Seconds"));
    filled->setNumeric(true);
    auto* error = new TextField;
    error->setLabel(QStringLiteral("Port"));
    error->setText(QStringLiteral("80"));
    // The error is set by hand. Nothing on this page checks the text: 80 lies below the 1024 named
    // in the message, but changing the text would not clear it.
    error->setError(QStringLiteral("Port must be between 1024 and 49151"));
    auto* disabled = new TextField;
    disabled->setLabel(QStringLiteral("Disabled"));
    disabled->setText(QStringLiteral("7890"));
    disabled->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(empty), static_cast<QWidget*>(filled), static_cast<QWidget*>(error),
                       static_cast<QWidget*>(disabled)})
        v->addWidget(w);
    v->addStretch();
    return page;
}

QWidget* tabsAndDropdown()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setSpacing(spacing::l);
    auto* tabs = new TabBar({QStringLiteral("Open"), QStringLiteral("Closed"), QStringLiteral("All")});
    // Indexes start at 0, so this makes "Closed" current and leaves a tab on either side of it.
    tabs->setCurrentIndex(1);
    v->addWidget(tabs);
    v->addWidget(new DropdownField(QStringLiteral("Region"),
                                   {QStringLiteral("Asia"), QStringLiteral("Europe"), QStringLiteral("America")}, 1));
    // The last argument is left out here, so this field shows the default where the one above is
    // given 1.
    v->addWidget(new DropdownField(QStringLiteral("Category"), {QStringLiteral("Billing"), QStringLiteral("Nodes")}));
    v->addStretch();
    return page;
}

// Gives the card pages, the boxes and the cross-fade the same filled card. The result has no
// parent, so each caller must hand it to a layout or a wrapper.
AppCard* sampleCard(CommonCardType type, const QString& title, IconCode icon, bool selected = false)
{
    auto* card = new AppCard(type);
    card->setSelected(selected);
    card->setTappable(true);
    auto* header = new AppCardHeader(icon, title);
    header->setActions(new IconButton(0xE09C, IconButtonStyle::standard().withIconSize(16).compact()));
    card->contentLayout()->addWidget(header);
    auto* body = new Caption(QStringLiteral("12.4 GB of 100 GB used"), true);
    card->contentLayout()->addWidget(body);
    auto* bar = new LinearProgress;
    // Matches the text above: 12.4 of 100 GB is 0.124. The two are separate literals and have to
    // be changed together.
    bar->setValue(0.124);
    card->contentLayout()->addWidget(bar);
    return card;
}

QWidget* cards()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setSpacing(spacing::m);
    grid->addWidget(sampleCard(CommonCardType::plain, QStringLiteral("Traffic"), 0xE1B5), 0, 0);
    grid->addWidget(sampleCard(CommonCardType::filled, QStringLiteral("Subscription"), 0xE59C), 0, 1);
    grid->addWidget(sampleCard(CommonCardType::plain, QStringLiteral("Selected"), 0xE159, true), 1, 0);
    // Made without sampleCard because it needs the constructor's third argument, which that helper
    // leaves at its default.
    auto* entering = new AppCard(CommonCardType::plain, nullptr, true);
    entering->contentLayout()->addWidget(new AppCardHeader(0xE4E3, QStringLiteral("Entrance played")));
    entering->contentLayout()->addWidget(new Caption(QStringLiteral("Fades and scales in once"), true));
    grid->addWidget(entering, 1, 1);
    // Row 2 holds no card. As the one row with a stretch factor it takes the spare height, which
    // keeps the cards in rows 0 and 1 from growing with the window.
    grid->setRowStretch(2, 1);
    return page;
}

QWidget* emptyState()
{
    return new EmptyStateView(QStringLiteral("assets/images/empty/log.svg"), QStringLiteral("No logs yet"));
}

QWidget* scrollbar()
{
    auto* list = new QListWidget;
    // The rows are numbered from 1 to 80. QString::arg replaces every %1 in the text, so one
    // argument fills both places: row 1 reads "Connection 1" and "example-1".
    for (int i = 0; i < 80; ++i)
        list->addItem(QStringLiteral("Connection %1  ·  example-%1.test:443").arg(i + 1));
    // The page is the scrollbar wrapper and not the list, so the wrapper is what the caller has to
    // place.
    return new AppScrollbar(list);
}

// Serves the control name "boxes": besides the arrows it holds the greyscale and disabled boxes
// and the hideable child.
QWidget* expandArrow()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(new Caption(QStringLiteral("Collapsed and expanded"), true));
    v->addWidget(row({new ExpandArrowIcon(false), new ExpandArrowIcon(true)}, spacing::xl));
    v->addWidget(new Caption(QStringLiteral("Greyscale and disabled boxes"), true));
    auto* grey = new GreyscaleBox(sampleCard(CommonCardType::plain, QStringLiteral("Greyscale"), 0xE46B));
    auto* off = new DisabledBox(sampleCard(CommonCardType::filled, QStringLiteral("Input off"), 0xE1C5), false);
    auto* cards = new QWidget;
    auto* h = new QHBoxLayout(cards);
    // A layout has margins of its own by default; at zero the two cards line up with the captions
    // and rows around them.
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(grey);
    h->addWidget(off);
    v->addWidget(cards);
    v->addWidget(new Caption(QStringLiteral("Hideable child with a 320 x 56 placeholder"), true));
    auto* hidden = new HideableChild(new Button(QStringLiteral("Hidden")));
    // The size is repeated in the caption above as plain text, so a change here has to be made
    // there too.
    hidden->setPlaceholderSize(QSize(320, 56));
    v->addWidget(hidden);
    v->addStretch();
    return page;
}

// Takes the notifier by reference, so the page works on the caller's colour and not on a copy: a
// value set from outside reaches the label as well.
QWidget* colorWheel(ValueNotifier<QColor>& color)
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setSpacing(spacing::xl);
    v->addWidget(new ColorWheel(color), 0, Qt::AlignHCenter);
    // The first text is set directly, so the label is right before any change is announced. HexRgb
    // leaves out the alpha: 0xFF1976D2 reads "#1976D2".
    auto* label = new Button(color.value().name(QColor::HexRgb).toUpper(), ButtonStyle::filled());
    // The lambda keeps a plain pointer to the label, and the label is also passed as the first
    // argument, so both must name the same widget.
    color.listen(label, [label](const QColor& c) { label->setText(c.name(QColor::HexRgb).toUpper()); });
    v->addWidget(label, 0, Qt::AlignHCenter);
    v->addStretch();
    return page;
}

QWidget* colorSchemeBoxes()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* flow = new QWidget;
    auto* layout = new FlowLayout(flow, spacing::l, spacing::l);
    // Written as alpha, red, green and blue, with full alpha. The first is also the start colour
    // of the wheel.
    const std::vector<std::uint32_t> seeds = {0xFF1976D2, 0xFFE53935, 0xFF43A047, 0xFFFDD835,
                                              0xFF8E24AA, 0xFF00897B, 0xFF6D4C41};
    // Seven seeds in two brightnesses give 14 boxes, the light ones first. The index starts again
    // with each brightness, so i == 0 holds for two boxes, one light and one dark.
    for (core::Brightness b : {core::Brightness::light, core::Brightness::dark})
        for (std::size_t i = 0; i < seeds.size(); ++i)
            layout->addWidget(new ColorSchemeBox(
                ColorSchemeBox::schemeFor(seeds[i], b, core::DynamicSchemeVariant::content), i == 0));
    v->addWidget(new Caption(QStringLiteral("Colour schemes"), true));
    v->addWidget(flow);
    v->addWidget(new Caption(QStringLiteral("Slide cross-fade at rest"), true));
    // Nothing here switches sides, so the view stays on the first card and the 125 ms are not used
    // up by a running change.
    v->addWidget(new SlideCrossFade(sampleCard(CommonCardType::plain, QStringLiteral("First view"), 0xE3DC),
                                    sampleCard(CommonCardType::filled, QStringLiteral("Second view"), 0xE21A),
                                    CrossFadeSide::showFirst, 125ms));
    v->addStretch();
    return page;
}

}  // namespace

QStringList controls()
{
    // These strings are keys as well as labels: the window's constructor compares against them. A
    // name added here needs a branch there, or it falls through to the colour scheme page. "all"
    // is not listed, because the constructor expands it from this list.
    return {QStringLiteral("buttons"),     QStringLiteral("icon-buttons"), QStringLiteral("switches"),
            QStringLiteral("chips"),       QStringLiteral("progress"),     QStringLiteral("text-field"),
            QStringLiteral("card"),        QStringLiteral("empty-state"),  QStringLiteral("scrollbar"),
            QStringLiteral("boxes"),       QStringLiteral("color-wheel"),  QStringLiteral("color-scheme-box"),
            QStringLiteral("tabs-and-dropdown")};
}

// The scope is created in the initialiser list, before any child exists. The colour notifier is a
// member too, so it is ready when the body passes it to the wheel page.
GalleryWindow::GalleryWindow(const QString& control, QWidget* parent) : QWidget(parent), scope_(new ThemeScope(this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(spacing::xl, spacing::l, spacing::xl, spacing::l);
    outer->setSpacing(spacing::m);
    // Adds one caption and one page. Captures by reference are fine because the lambda is called
    // only within this constructor.
    auto add = [&](const QString& name) {
        QString title = name;
        title.replace(QLatin1Char('-'), QLatin1Char(' '));
        // Upper-cases the first letter after the hyphens became spaces: "icon-buttons" reads "Icon
        // buttons". It needs at least one character, so the control name must not be empty.
        title[0] = title[0].toUpper();
        outer->addWidget(new Caption(title));
        QWidget* page = nullptr;
        if (name == QLatin1String("buttons"))
            page = buttons();
        else if (name == QLatin1String("icon-buttons"))
            page = iconButtons();
        else if (name == QLatin1String("switches"))
            page = switches();
        else if (name == QLatin1String("chips"))
            page = chips();
        else if (name == QLatin1String("progress"))
            page = progress();
        else if (name == QLatin1String("text-field"))
            page = textFields();
        else if (name == QLatin1String("card"))
            page = cards();
        else if (name == QLatin1String("empty-state"))
            page = emptyState();
        else if (name == QLatin1String("scrollbar"))
            page = scrollbar();
        else if (name == QLatin1String("boxes"))
            page = expandArrow();
        else if (name == QLatin1String("tabs-and-dropdown"))
            page = tabsAndDropdown();
        else if (name == QLatin1String("color-wheel"))
            page = colorWheel(wheelColor_);
        else
            page = colorSchemeBoxes();
        // Each page gets stretch 1 and the captions none, so with "all" the spare height is shared
        // among the pages.
        outer->addWidget(page, 1);
    };
    // The pages follow the order of controls(), so reordering that list reorders this window.
    if (control == QLatin1String("all")) {
        for (const QString& name : controls())
            add(name);
    } else {
        // A single name is not checked against controls(); one that matches no branch shows the
        // colour scheme page under its own caption.
        add(control);
    }
}

void GalleryWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Fills the whole window with the surface colour, looked up at each paint, so the gaps between
    // the controls show the theme's background and not the palette's.
    p.fillRect(rect(), Theme::of(this).colors.surface);
}

}  // namespace corvanta::widgets::gallery
