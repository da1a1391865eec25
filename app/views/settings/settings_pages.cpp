/*
 * Builds the settings pages from tiles that are each bound to one value, and a dialog that edits
 * five ports together. For reading, the container selects a field through a lens and a new tile is
 * built for each changed value. For writing, a tile's action goes through writeField or
 * RecordNode::write, which edit a copy of the current record. The tiles are made without a parent
 * and handed to a section, list or page. The ports dialog is not bound: it reads the record at its
 * start, keeps the texts itself and writes all five ports at once, on submit or after a confirmed
 * reset.
 */
#include "views/settings/settings_pages.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include "base/coro.h"
#include "core/enums.h"
#include "l10n/localized_messages.h"
#include "platform/clipboard.h"
#include "storage/preferences.h"
#include "widgets/animated_size.h"
#include "widgets/animation_controller.h"
#include "widgets/bottom_sheet.h"
#include "widgets/button.h"
#include "widgets/dialog_frame.h"
#include "widgets/dialog_route.h"
#include "widgets/dialogs.h"
#include "widgets/expand_arrow_icon.h"
#include "widgets/icon_button.h"
#include "widgets/list_editor.h"
#include "widgets/locale_texts.h"
#include "widgets/modal_route.h"
#include "widgets/route.h"
#include "widgets/sheet_props.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"
#include "window/app_controller.h"

namespace corvanta::views {

using namespace widgets;
using core::ClashConfig;

namespace {

// The reserved entry of the hosts map. editableHosts takes it out before the map reaches the
// editor, and mergeHosts puts the stored value back.
const QString encryptedHostsKey = QStringLiteral("_encrypted");

// The records keep lists as vectors, the list editor works on QStringList; this and fromList
// convert at that border.
QStringList toList(const std::vector<QString>& v)
{
    return QStringList(v.begin(), v.end());
}

std::vector<QString> fromList(const QStringList& l)
{
    return {l.begin(), l.end()};
}

template <typename E>
QString enumName(E value)
{
    return base::enumNameText(value);
}

// A DNS field inside the patch.
template <typename T>
Lens<ClashConfig, T> dnsLens(T core::Dns::*field)
{
    // fieldLens reaches direct members only, so the step through r.dns is written out. The setter
    // changes one member in place and leaves the rest of the DNS record in the copy as it was.
    return {[field](const ClashConfig& r) { return r.dns.*field; },
            [field](ClashConfig& r, T v) { r.dns.*field = std::move(v); }};
}
// The same one level deeper, for the fallback filter inside the DNS record.
template <typename T>
Lens<ClashConfig, T> filterLens(T core::FallbackFilter::*field)
{
    return {[field](const ClashConfig& r) { return r.dns.fallbackFilter.*field; },
            [field](ClashConfig& r, T v) { r.dns.fallbackFilter.*field = std::move(v); }};
}

// A text input tile: empty is refused with the label.
template <typename R>
FieldTile* textTile(rx::Container& c, const l10n::Text& label, Lens<R, QString> lens, core::IconCode icon = 0)
{
    // The callbacks run long after this function has returned and go on using this pointer, so the
    // container has to outlive the tile.
    rx::Container* cp = &c;
    return fieldTile<R, QString>(c, lens, [cp, label, lens, icon](const QString& value) {
        // The input starts from the value this tile was built for. A changed field brings a new
        // tile, so the next input starts from the new value. The validator resolves the label when
        // it runs, not when the tile is built.
        TextInputOptions o{.title = label,
                           .initial = value,
                           .validator = [label](const QString& t) { return requiredError(t, label.current()); }};
        return new SettingTile({.title = label,
                                .subtitle = value,
                                .leading = leadingIcon(icon),
                                .insets = QMargins(16, 0, 16, 0),
                                .action = std::make_unique<InputTileAction>(o, [cp, lens](std::optional<QString> t) {
                                    // Without a text there is no write, and the field keeps its
                                    // value.
                                    if (t)
                                        writeField<R, QString>(*cp, lens, *t);
                                })});
    });
}

// A list editor tile; asPage opens it as a full page in every view.
template <typename R>
FieldTile* listTile(rx::Container& c, TileTexts texts, Lens<R, std::vector<QString>> lens, bool asPage)
{
    rx::Container* cp = &c;
    return fieldTile<R, std::vector<QString>>(c, lens, [cp, texts, lens, asPage](const std::vector<QString>& value) {
        const l10n::Text title = texts.title;
        const QStringList items = toList(value);
        // The editor is given the items copied when the tile was built, so its changes stay its
        // own until a result comes back.
        return new SettingTile(
            {.title = texts.title,
             .subtitle = texts.subtitle,
             .leading = leadingIcon(texts.icon),
             .insets = QMargins(16, 0, 16, 0),
             .action = std::make_unique<ListTileAction>(
                 [title, items] { return new ListEditorPage({.title = title.current(), .items = items}); },
                 ListTileOptions{.maxWidth = 400, .asPage = asPage}, [cp, lens](std::optional<std::any> r) {
                     // The result is type-erased. The pointer form of any_cast gives null for
                     // another type instead of throwing, so neither a missing nor a foreign result
                     // writes anything. An empty list is still a result: it clears the field.
                     if (const auto* list = r ? std::any_cast<QStringList>(&*r) : nullptr)
                         writeField<R, std::vector<QString>>(*cp, lens, fromList(*list));
                 })});
    });
}

// The same round trip as listTile for a map: the edited map replaces the whole field, so an entry
// that is not in the result is gone. The hosts map has a tile of its own because one of its
// entries must survive this.
template <typename R>
FieldTile* mapTile(rx::Container& c, TileTexts texts, Lens<R, TextMap> lens)
{
    rx::Container* cp = &c;
    return fieldTile<R, TextMap>(c, lens, [cp, texts, lens](const TextMap& value) {
        const l10n::Text title = texts.title;
        return new SettingTile(
            {.title = texts.title,
             .subtitle = texts.subtitle,
             .leading = leadingIcon(texts.icon),
             .insets = QMargins(16, 0, 16, 0),
             .action = std::make_unique<ListTileAction>(
                 [title, value] { return new MapEditorPage({.title = title.current(), .items = value}); },
                 ListTileOptions{.maxWidth = 400}, [cp, lens](std::optional<std::any> r) {
                     // As with the list, only a result that really holds a map is written.
                     if (const auto* map = r ? std::any_cast<TextMap>(&*r) : nullptr)
                         writeField<R, TextMap>(*cp, lens, *map);
                 })});
    });
}

// The subtitle and the choices get their texts from the same function, so the tile shows the
// current value exactly as the list names it. The choices keep the order given by the caller.
template <typename R, typename E>
FieldTile* optionsTile(rx::Container& c, const l10n::Text& label, Lens<R, E> lens, std::vector<E> options)
{
    rx::Container* cp = &c;
    return fieldTile<R, E>(c, lens, [cp, label, lens, options](const E& value) {
        return new SettingTile(
            {.title = label,
             .subtitle = enumName(value),
             .insets = QMargins(16, 0, 16, 0),
             .action = std::make_unique<OptionsTileAction<E>>(
                 label, options, value, [](const E& e) { return enumName(e); },
                 [cp, lens](std::optional<E> picked) {
                     if (picked)
                         writeField<R, E>(*cp, lens, *picked);
                 })});
    });
}

// Scrolls the fields when the window is too low for all five; as tall as
// they are otherwise.
class FieldsScroller : public QScrollArea {
public:
    explicit FieldsScroller(QWidget* inner)
    {
        // Sideways scrolling is switched off and the content follows the viewport's width, so the
        // fields only ever scroll up and down.
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidget(inner);
        // setWidget turns the inner widget's background fill on, so these calls have to come after
        // it. Before it they would be undone for the inner widget, and the fields would stand on a
        // filled block instead of the dialog's own surface.
        viewport()->setAutoFillBackground(false);
        inner->setAutoFillBackground(false);
    }
    // A plain QScrollArea caps its size hint. Passing the content's hint on unchanged lets the
    // dialog grow as tall as the fields.
    QSize sizeHint() const override { return widget()->sizeHint(); }
    // The width may not drop below what the fields need, as there is no horizontal bar to reach
    // the rest. The height may shrink to 80, with the fields scrolling inside.
    QSize minimumSizeHint() const override { return {widget()->minimumSizeHint().width(), 80}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Content whose height does not depend on its width answers with the height of its hint,
        // so the caller gets a usable number in both cases.
        const QWidget* inner = widget();
        return inner->hasHeightForWidth() ? inner->heightForWidth(width) : inner->sizeHint().height();
    }
};

std::vector<QWidget*> joined(std::vector<QWidget*> a, const std::vector<QWidget*>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}


// Holds the function that yields the controller's secret. It is returned by reference so that
// setExternalControllerSecretSource can replace it in place. The default looks up the app
// controller when it is called, not when it is stored, so building the tiles does not need the
// controller.
SecretSource& secretSource()
{
    static SecretSource source = [] { return window::appController().preferences().externalControllerSecret(); };
    return source;
}

// The two waits can outlast the button that started them, for example when the switch is turned
// off and the tile is replaced. The QPointer then reads as null: the secret still reaches the
// clipboard, and just the notice is left out.
QCoro::Task<> copyControllerSecret(QPointer<QWidget> context)
{
    auto reading = secretSource()();
    const QString secret = co_await reading;
    auto copying = platform::clipboard().setClipboardText(secret);
    co_await copying;
    if (context)
        showSnackBar(context, l10n::LocalizedMessages().copySuccess(), std::chrono::milliseconds(1500));
}

// The switch, and while on a copy button for the controller's secret.
class ExternalControllerAction final : public SwitchTileAction {
public:
    ExternalControllerAction(bool on, std::function<void(bool)> onChanged)
        : SwitchTileAction(on, std::move(onChanged)), on_(on)
    {
    }
    QWidget* buildTrailing(SettingTile& tile) override
    {
        // The base builds the switch in either case. While off it is returned alone; while on it
        // becomes the last item of a row, after the copy button.
        QWidget* toggle = SwitchTileAction::buildTrailing(tile);
        if (!on_)
            return toggle;
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto* copy = new IconButton(0xE190);
        copy->setObjectName(QStringLiteral("copySecret"));
        widgets::setToolTip(copy, l10n::LocalizedMessages().copy());
        // The button is also the context of the connection, so the handler goes away with it. The
        // coroutine runs on by itself and follows the button through the QPointer.
        QObject::connect(copy, &QAbstractButton::clicked, copy, [copy] {
            base::detach(copyControllerSecret(QPointer<QWidget>(copy)), "copy controller secret");
        });
        layout->addWidget(copy);
        layout->addWidget(toggle);
        return row;
    }

private:
    // Fixed for the life of the action: a changed status builds a new tile with a new action,
    // which decides afresh whether to show the copy button.
    bool on_;
};

FieldTile* externalControllerTile(rx::Container& c, const TileTexts& texts)
{
    using core::ExternalControllerStatus;
    // The status is shown as a switch: on for open, off for anything else. The same lens writes
    // open or close back.
    const auto lens = enumLens(&ClashConfig::externalController, ExternalControllerStatus::open,
                               ExternalControllerStatus::close);
    rx::Container* cp = &c;
    return fieldTile<ClashConfig, bool>(c, lens, [cp, texts, lens](const bool& on) {
        return new SettingTile({.title = texts.title,
                                .subtitle = texts.subtitle,
                                .leading = leadingIcon(texts.icon),
                                .insets = QMargins(16, 0, 8, 0),
                                .action = std::make_unique<ExternalControllerAction>(on, [cp, lens](bool next) {
                                    // Made at the first switch-on, before the core is told.
                                    if (next)
                                        base::detach(
                                            [](SecretSource source) -> QCoro::Task<> {
                                                // The source comes in as a parameter and not as a
                                                // capture. Captures live in the lambda object, a
                                                // temporary that is gone at the end of the
                                                // statement, while parameters passed by value are
                                                // kept in the coroutine's frame across the wait.
                                                auto making = source();
                                                co_await making;
                                            }(secretSource()),
                                            "controller secret");
                                    writeField<ClashConfig, bool>(*cp, lens, next);
                                })});
    });
}

// ---- the basic configuration's tiles ----

// "30 Seconds", in the active language.
QString keepAliveText(int seconds)
{
    return QStringLiteral("%1 %2").arg(seconds).arg(l10n::LocalizedMessages().seconds());
}

// The keep-alive interval, typed in seconds.
QWidget* keepAliveTile(rx::Container& c)
{
    rx::Container* cp = &c;
    using C = ClashConfig;
    return fieldTile<C, int>(c, fieldLens(&C::keepAliveInterval), [cp](const int& v) {
        const l10n::LocalizedMessages msgs;
        // The validator refuses an empty text and one that is no int, with messages that name the
        // interval. The reset value is text as well, since it goes into the input and not straight
        // into the record.
        TextInputOptions o{.title = msgs.keepAliveIntervalDesc(),
                           .initial = QString::number(v),
                           .suffix = msgs.seconds(),
                           .resetValue = QStringLiteral("30"),
                           .validator = keepAliveError};
        // A formed text: formed again after each language change.
        auto* subtitle = new TextLabel(l10n::Text::composed([v] { return keepAliveText(v); }), &TextTheme::bodyMedium,
                                       &ColorScheme::onSurfaceVariant);
        return new SettingTile({.title = msgs.keepAliveIntervalDesc(),
                                .subtitleWidget = subtitle,
                                .leading = leadingIcon(0xF44A),
                                .insets = QMargins(16, 0, 16, 0),
                                .action = std::make_unique<InputTileAction>(o, [cp](std::optional<QString> t) {
                                    // One flag covers both ways to have no number. Without a text
                                    // toInt is not called and ok stays false; with "45" it turns
                                    // true and 45 is written. The value alone could not tell,
                                    // since 0 also stands for "nothing read".
                                    bool ok = false;
                                    const int n = t ? t->toInt(&ok) : 0;
                                    if (ok)
                                        writeField<C, int>(*cp, fieldLens(&C::keepAliveInterval), n);
                                })});
    });
}

// The latency test's address, typed.
QWidget* testUrlTile(rx::Container& c)
{
    rx::Container* cp = &c;
    using A = core::AppSettingProps;
    return fieldTile<A, QString>(c, fieldLens(&A::testUrl), [cp](const QString& v) {
        const l10n::LocalizedMessages msgs;
        TextInputOptions o{.title = msgs.testUrl(),
                           .initial = v,
                           .resetValue = core::defaultTestUrl(),
                           .validator = testUrlError};
        return new SettingTile({.title = msgs.testUrl(),
                                .subtitle = v,
                                .leading = leadingIcon(0xE661),
                                .insets = QMargins(16, 0, 16, 0),
                                .action = std::make_unique<InputTileAction>(o, [cp](std::optional<QString> t) {
                                    if (t)
                                        writeField<A, QString>(*cp, fieldLens(&A::testUrl), *t);
                                })});
    });
}

// The mixed port; a tap opens the ports dialog, the tile has no action of its own.
QWidget* portTile(rx::Container& c)
{
    rx::Container* cp = &c;
    using C = ClashConfig;
    // Only the mixed port is selected, so a change to one of the other four does not build this
    // tile again.
    return fieldTile<C, int>(c, fieldLens(&C::mixedPort), [cp](const int& v) {
        // The tap handler needs the tile, which does not exist until its constructor has returned.
        // So the handler captures a shared, still empty holder that is filled right after
        // construction. The QPointer in it turns null when the tile is destroyed, and a tap
        // handled after that opens nothing.
        auto self = std::make_shared<QPointer<QWidget>>();
        auto* tile = new SettingTile({.title = l10n::LocalizedMessages().port(),
                                      .subtitle = QString::number(v),
                                      .leading = leadingIcon(0xEE52),
                                      .insets = QMargins(16, 0, 16, 0),
                                      .onTap = [self, cp] {
                                          if (*self)
                                              base::detach(openPortsDialog(*self, *cp));
                                      }});
        *self = tile;
        return tile;
    });
}

// The hosts map, edited on its own page; the encrypted entry stays as stored.
QWidget* hostsTile(rx::Container& c)
{
    rx::Container* cp = &c;
    using C = ClashConfig;
    return fieldTile<C, TextMap>(
        c, Lens<C, TextMap>{[](const C& r) { return r.hosts; }, [](C& r, TextMap v) { r.hosts = mergeHosts(r.hosts, v); }},
        [cp](const TextMap& v) {
            // The reserved entry is taken out before the editor's factory captures the map, so it
            // is neither shown nor open to edits.
            const TextMap shown = editableHosts(v);
            return new SettingTile(
                {.title = QStringLiteral("Hosts"),
                 .subtitle = l10n::LocalizedMessages().hostsDesc(),
                 .leading = leadingIcon(0xF4D8),
                 .insets = QMargins(16, 0, 16, 0),
                 .action = std::make_unique<ListTileAction>(
                     [shown] { return new MapEditorPage({.title = QStringLiteral("Hosts"), .items = shown}); },
                     ListTileOptions{.maxWidth = 400}, [cp](std::optional<std::any> r) {
                         if (const auto* map = r ? std::any_cast<TextMap>(&*r) : nullptr) {
                             const TextMap edited = *map;
                             // The merge runs inside the write, against the hosts the record has
                             // at that moment. The reserved entry therefore comes from the current
                             // record and not from the map this tile was built with, which may be
                             // older.
                             RecordNode<C>::write(*cp, [edited](C cfg) {
                                 cfg.hosts = mergeHosts(cfg.hosts, edited);
                                 return cfg;
                             });
                         }
                     })});
        });
}

// The switches: IPv6, LAN, unified delay, system DNS, process finding, TCP
// concurrency, the geodata loader and the external controller.
std::vector<QWidget*> basicSwitchTiles(rx::Container& c)
{
    const l10n::LocalizedMessages m;
    using C = ClashConfig;
    using core::FindProcessMode;
    using core::GeodataLoader;
    // The template argument has to name the record that owns the field, as RecordNode picks the
    // provider from it; the system DNS switch is the one here that belongs to NetworkProps. For
    // the enumeration fields, on means the first value given to enumLens. Any other value shows as
    // off, and switching off writes the second.
    return {
        switchTile<C>(c, {QStringLiteral("IPv6"), m.ipv6Desc(), 0xF4F4}, fieldLens(&C::ipv6)),
        switchTile<C>(c, {m.allowLan(), m.allowLanDesc(), 0xE1C8}, fieldLens(&C::allowLan)),
        switchTile<C>(c, {m.unifiedDelay(), m.unifiedDelayDesc(), 0xEF73}, fieldLens(&C::unifiedDelay)),
        switchTile<core::NetworkProps>(c, {m.appendSystemDns(), m.appendSystemDnsTip(), 0xEFD4},
                                       fieldLens(&core::NetworkProps::appendSystemDns)),
        switchTile<C>(c, {m.findProcessMode(), m.findProcessModeDesc(), 0xF2BE},
                      enumLens(&C::findProcessMode, FindProcessMode::always, FindProcessMode::off)),
        switchTile<C>(c, {m.tcpConcurrent(), m.tcpConcurrentDesc(), 0xEFEE}, fieldLens(&C::tcpConcurrent)),
        switchTile<C>(c, {m.geodataLoader(), m.geodataLoaderDesc(), 0xE3DB},
                      enumLens(&C::geodataLoader, GeodataLoader::memconservative, GeodataLoader::standard)),
        externalControllerTile(c, {m.externalController(), m.externalControllerDesc(), 0xEE7B}),
    };
}

}  // namespace

SettingsPage::SettingsPage(const l10n::Text& title, std::vector<QWidget*> rows, std::vector<core::WidgetFactory> actions,
                           QWidget* parent)
    : QWidget(parent), rows_(rows)
{
    // rows_ was copied from rows beforehand, so the page can still name its rows after they have
    // gone into the list.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ListSection(title, buildSettingsList(rows), std::move(actions)));
}

std::vector<QWidget*> applicationTiles(rx::Container& c)
{
    const l10n::LocalizedMessages m;
    using A = core::AppSettingProps;
    // The texts give no icon code, so it stays 0 and leadingIcon returns null: these tiles start
    // with their title.
    return {
        switchTile<A>(c, {m.minimizeOnExit(), m.minimizeOnExitDesc()}, fieldLens(&A::minimizeOnExit)),
        switchTile<A>(c, {m.autoLaunch(), m.autoLaunchDesc()}, fieldLens(&A::autoLaunch)),
        switchTile<A>(c, {m.silentLaunch(), m.silentLaunchDesc()}, fieldLens(&A::silentLaunch)),
        switchTile<A>(c, {m.autoRun(), m.autoRunDesc()}, fieldLens(&A::autoRun)),
        switchTile<A>(c, {m.tabAnimation(), m.tabAnimationDesc()}, fieldLens(&A::isAnimateToPage)),
        switchTile<A>(c, {m.autoCloseConnections(), m.autoCloseConnectionsDesc()}, fieldLens(&A::closeConnections)),
        switchTile<A>(c, {m.onlyStatisticsProxy(), m.onlyStatisticsProxyDesc()}, fieldLens(&A::onlyStatisticsProxy)),
        switchTile<A>(c, {m.autoCheckUpdate(), m.autoCheckUpdateDesc()}, fieldLens(&A::autoCheckUpdate)),
    };
}

// Works on a copy, so taking the entry out for display leaves the stored map as it is.
base::OrderedMap<QString, QString> editableHosts(const base::OrderedMap<QString, QString>& hosts)
{
    base::OrderedMap<QString, QString> out = hosts;
    out.erase(encryptedHostsKey);
    return out;
}

// Ordinary entries come from edited, the reserved one only from stored. For example, stored {a: 1,
// _encrypted: x} with edited {b: 2, _encrypted: y} gives {b: 2, _encrypted: x}: a is deleted, b is
// added and the typed y is ignored. With no reserved entry in stored the result has none either,
// even if one was typed.
base::OrderedMap<QString, QString> mergeHosts(const base::OrderedMap<QString, QString>& stored,
                                              const base::OrderedMap<QString, QString>& edited)
{
    base::OrderedMap<QString, QString> out = editableHosts(edited);
    if (const QString* kept = stored.find(encryptedHostsKey))
        out.set(encryptedHostsKey, *kept);
    return out;
}

std::vector<QWidget*> basicConfigTiles(rx::Container& c)
{
    std::vector<QWidget*> tiles{keepAliveTile(c), testUrlTile(c), portTile(c), hostsTile(c)};
    // The switches follow the four input tiles, and the order of this vector is the order of the
    // rows on the page.
    for (QWidget* tile : basicSwitchTiles(c))
        tiles.push_back(tile);
    return tiles;
}

std::vector<QWidget*> systemProxyOptionTiles(rx::Container& c)
{
    const l10n::LocalizedMessages m;
    using N = core::NetworkProps;
    // The last argument of listTile is asPage; false leaves the way of opening to the tile's usual
    // choice.
    return {switchTile<N>(c, {m.systemProxy(), m.systemProxyDesc()}, fieldLens(&N::systemProxy)),
            listTile<N>(c, {m.bypassDomain(), m.bypassDomainDesc()}, fieldLens(&N::bypassDomain), false)};
}

std::vector<QWidget*> tunOptionTiles(rx::Container& c)
{
    const l10n::LocalizedMessages m;
    using N = core::NetworkProps;
    // The stack sits two members deep, in r.tun, so the lens is written by hand instead of with
    // fieldLens.
    const Lens<ClashConfig, core::TunStack> stack{[](const ClashConfig& r) { return r.tun.stack; },
                                                  [](ClashConfig& r, core::TunStack s) { r.tun.stack = s; }};
    return {tunSwitchTile(c), switchTile<N>(c, {m.autoSetSystemDns(), std::nullopt}, fieldLens(&N::autoSetSystemDns)),
            optionsTile<ClashConfig, core::TunStack>(c, m.stackMode(), stack,
                                                     {core::TunStack::gvisor, core::TunStack::system,
                                                      core::TunStack::mixed})};
}

std::vector<QWidget*> networkTiles(rx::Container& c)
{
    const l10n::LocalizedMessages m;
    // Both sections are joined into one flat vector, so they scroll as one list.
    return joined(buildTileSection(systemProxyOptionTiles(c), m.system()),
                  buildTileSection(tunOptionTiles(c), m.options()));
}

std::vector<QWidget*> dnsTiles(rx::Container& c)
{
    const l10n::LocalizedMessages m;
    using D = core::Dns;
    using F = core::FallbackFilter;
    using C = ClashConfig;
    rx::Container* cp = &c;
    // The override switch is a provider of its own and not a field of a record, so it is bound by
    // hand instead of through switchTile. Its FieldTile still swaps the tile for each new value.
    // The other rows do not look at this switch: they show and write the DNS record whether it is
    // on or off.
    auto* overrideTile = new FieldTile;
    c.bind(overrideTile, storage::overrideDnsProvider, [overrideTile, cp](bool on) {
        const l10n::LocalizedMessages msgs;
        overrideTile->setTile(new SettingTile(
            {.title = msgs.overrideDns(),
             .subtitle = msgs.overrideDnsDesc(),
             .insets = QMargins(16, 0, 8, 0),
             .action = std::make_unique<SwitchTileAction>(
                 on, [cp](bool next) { cp->set(storage::overrideDnsProvider, next); })}));
    });
    std::vector<QWidget*> rows{overrideTile};
    // These rows all edit r.dns in the patch record. The true given to the filter list opens its
    // editor as a full page; the shorter calls leave out the subtitle, which then stays none.
    rows = joined(
        rows,
        buildTileSection(
            {
                switchTile<C>(c, {m.status(), m.statusDesc()}, dnsLens(&D::enable)),
                textTile<C>(c, m.listen(), dnsLens(&D::listen)),
                switchTile<C>(c, {m.useHosts()}, dnsLens(&D::useHosts)),
                switchTile<C>(c, {m.useSystemHosts()}, dnsLens(&D::useSystemHosts)),
                switchTile<C>(c, {QStringLiteral("IPv6")}, dnsLens(&D::ipv6)),
                switchTile<C>(c, {m.respectRules(), m.respectRulesDesc()}, dnsLens(&D::respectRules)),
                switchTile<C>(c, {QStringLiteral("PreferH3"), m.preferH3Desc()}, dnsLens(&D::preferH3)),
                optionsTile<C, core::DnsMode>(
                    c, m.dnsMode(), dnsLens(&D::enhancedMode),
                    {core::DnsMode::normal, core::DnsMode::fakeIp, core::DnsMode::redirHost, core::DnsMode::hosts}),
                textTile<C>(c, m.fakeipRange(), dnsLens(&D::fakeIpRange)),
                listTile<C>(c, {m.fakeipFilter()}, dnsLens(&D::fakeIpFilter), true),
                listTile<C>(c, {m.defaultNameserver(), m.defaultNameserverDesc()}, dnsLens(&D::defaultNameserver),
                            false),
                mapTile<C>(c, {m.nameserverPolicy(), m.nameserverPolicyDesc()}, dnsLens(&D::nameserverPolicy)),
                listTile<C>(c, {m.nameserver(), m.nameserverDesc()}, dnsLens(&D::nameserver), false),
                listTile<C>(c, {m.fallback(), m.fallbackDesc()}, dnsLens(&D::fallback), false),
                listTile<C>(c, {m.proxyNameserver(), m.proxyNameserverDesc()}, dnsLens(&D::proxyServerNameserver),
                            false),
            },
            m.options()));
    // The filter is part of the DNS record, so a reset of that record takes these rows back as
    // well.
    rows = joined(rows, buildTileSection(
                            {
                                switchTile<C>(c, {QStringLiteral("Geoip")}, filterLens(&F::geoip)),
                                textTile<C>(c, m.geoipCode(), filterLens(&F::geoipCode)),
                                listTile<C>(c, {QStringLiteral("Geosite")}, filterLens(&F::geosite), true),
                                listTile<C>(c, {m.ipcidr()}, filterLens(&F::ipcidr), false),
                                listTile<C>(c, {m.domain()}, filterLens(&F::domain), false),
                            },
                            m.fallbackFilter()));
    return rows;
}

QWidget* newApplicationSettingsView(rx::Container& c)
{
    return new SettingsPage(l10n::LocalizedMessages().application(), applicationTiles(c));
}

QWidget* newBasicConfigView(rx::Container& c)
{
    return new SettingsPage(l10n::LocalizedMessages().basicConfig(), basicConfigTiles(c));
}

// Returns the bare list. newConfigOverviewView wraps it in a ListSection that brings the title, so
// a SettingsPage here would add a second one. The DNS view below is built the same way and gets
// its reset button from that section too.
QWidget* newNetworkSettingsView(rx::Container& c)
{
    return buildSettingsList(networkTiles(c));
}

QWidget* newDnsSettingsView(rx::Container& c)
{
    return buildSettingsList(dnsTiles(c));
}

QCoro::Task<> resetDnsSettings(QWidget* context, rx::Container& c)
{
    const l10n::LocalizedMessages msgs;
    // After the wait only this pointer is used. The context is not touched again, since the button
    // that asked may be gone by then.
    rx::Container* cp = &c;
    auto task = showConfirmDialog(context, msgs.reset(), msgs.resetTip());
    const std::optional<bool> ok = co_await task;
    // An optional without a value also differs from true, so a dialog that ends with no answer
    // counts as a refusal.
    if (ok != true)
        co_return;
    // Replaces the whole DNS record, fallback filter included, with its default values. The
    // override switch lives in another provider and keeps its state. The bound tiles follow by
    // themselves where their field changed.
    RecordNode<ClashConfig>::write(*cp, [](ClashConfig cfg) {
        cfg.dns = core::Dns{};
        return cfg;
    });
}

QWidget* newConfigOverviewView(rx::Container& c)
{
    const l10n::LocalizedMessages m;
    rx::Container* cp = &c;
    // Only the factory is stored here. The network page and its bindings are made when the factory
    // is called, not together with this overview.
    auto* network = new SettingTile(
        {.title = m.network(),
         .subtitle = m.networkDesc(),
         .leading = leadingIcon(0xE894),
         .insets = QMargins(16, 0, 16, 0),
         .action = std::make_unique<ListTileAction>(
             [cp] { return new ListSection(l10n::LocalizedMessages().network(), newNetworkSettingsView(*cp)); },
             ListTileOptions{.maxWidth = 400})});
    auto* dns = new SettingTile(
        {.title = QStringLiteral("DNS"),
         .subtitle = m.dnsDesc(),
         .leading = leadingIcon(0xE875),
         .insets = QMargins(16, 0, 16, 0),
         .action = std::make_unique<ListTileAction>(
             [cp] {
                 // A factory and not a finished button: it takes the parent from its caller. The
                 // button then serves as the context of the confirmation dialog and of its own
                 // click handler.
                 core::WidgetFactory reset = [cp](QWidget* parent) -> QWidget* {
                     auto* b = new IconButton(0xE8BA, IconButtonStyle::standard(), parent);
                     widgets::setToolTip(b, l10n::LocalizedMessages().reset());
                     QObject::connect(b, &IconButton::clicked, b,
                                      [b, cp] { base::detach(resetDnsSettings(b, *cp)); });
                     return b;
                 };
                 return new ListSection(QStringLiteral("DNS"), newDnsSettingsView(*cp), {reset});
             },
             ListTileOptions{.maxWidth = 400})});
    return new SettingsPage(m.advancedConfig(), buildTileSection({network, dns}, m.advancedConfig()));
}

// ---- PortsDialog ----

PortsDialog::PortsDialog(rx::Container& c, QWidget* parent) : QWidget(parent), c_(c)
{
    const l10n::LocalizedMessages msgs;
    // The record is read once and not watched. From here on the fields hold their own text, and a
    // port changed elsewhere does not reach an open dialog.
    const ClashConfig cfg = c.read(storage::patchClashConfigProvider);
    // The same order as in portLabel and in submit, and it has to stay the same in all three.
    // Index 0 goes into the block that is always visible, 1 to 4 into the one that folds away.
    const int values[] = {cfg.mixedPort, cfg.port, cfg.socksPort, cfg.redirPort, cfg.tproxyPort};
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 8, 0, 0);
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    extra_ = new QWidget;
    auto* extraColumn = new QVBoxLayout(extra_);
    extraColumn->setContentsMargins(0, 0, 0, 0);
    extraColumn->setSpacing(24);
    for (int i = 0; i < portFieldCount; ++i) {
        auto* f = new TextField;
        f->setLabel(portLabel(i));
        // The text is set before textChanged is connected. revalidate reads all five fields, and
        // in this loop the later ones are not made yet.
        f->setText(QString::number(values[i]));
        fields_[static_cast<std::size_t>(i)] = f;
        connect(f, &TextField::textChanged, this, [this] { revalidate(); });
        connect(f->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });
        (i == 0 ? column : extraColumn)->addWidget(f);
    }
    column->addWidget(extra_);
    // Hidden before the block is wrapped for the animation. A layout leaves hidden widgets out, so
    // the block's size hint counts just the mixed port's field at the start.
    extra_->setVisible(false);
    sized_ = new AnimatedSize(block, std::chrono::milliseconds(200), Cubic{0.25, 0.46, 0.45, 0.94});
    outer->addWidget(sized_);

    // The button gets icon code 0 because the arrow is a child widget laid over it. The arrow lets
    // mouse events through, so a click on it still reaches the button.
    auto* toggle = new IconButton(0, IconButtonStyle::tonal());
    arrow_ = new ExpandArrowIcon(false, toggle);
    arrow_->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(toggle, &IconButton::clicked, this, [this] { setExpanded(!expanded_); });
    auto* resetButton = new Button(msgs.reset(), ButtonStyle::text());
    connect(resetButton, &Button::clicked, this, [this] { base::detach(reset()); });
    auto* submitButton = new Button(msgs.submit(), ButtonStyle::text());
    connect(submitButton, &Button::clicked, this, [this] { submit(); });
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(toggle);
    row->addStretch(1);
    row->addWidget(resetButton);
    row->addWidget(submitButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroller_ = new FieldsScroller(content);
    auto* frame = new DialogFrame(msgs.port(), scroller_, {bar});
    layout->addWidget(frame);
    // The toggle stands at the start of the actions row, the buttons at its end.
    for (auto* box : frame->findChildren<QHBoxLayout*>()) {
        // Looks for the frame's layout that holds the bar; the bar's own layout does not contain
        // the bar and so does not match. With all the stretch the bar fills the width, and the
        // stretch inside it parts the toggle from the buttons. Item 0 is cleared first, so the bar
        // ends with 1 even if it is item 0 itself.
        if (box->indexOf(bar) >= 0) {
            box->setStretch(0, 0);
            box->setStretchFactor(bar, 1);
        }
    }
    // Every step of the height change moves the dialog's frame with it.
    connect(sized_, &AnimatedSize::heightChanged, this, [this] {
        // FieldsScroller declares no Q_OBJECT, so the cast names its base QScrollArea. The content
        // is told first, because the scroller's own hints are taken from it.
        if (auto* area = qobject_cast<QScrollArea*>(scroller_))
            area->widget()->updateGeometry();
        scroller_->updateGeometry();
        // The zero timer lets the running layout step finish. Sending the waiting layout requests
        // then settles the sizes, so relayout does not place the dialog by its former height. With
        // this as context the call is dropped when the dialog is gone, and outside a ModalRoute
        // the cast gives null and nothing moves.
        QTimer::singleShot(0, this, [this] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (auto* route = dynamic_cast<ModalRoute*>(Route::of(this)))
                route->relayout();
        });
    });
    // The button has no final size while the constructor runs, so the arrow is centred one turn of
    // the event loop later: a 40 wide button and a 24 wide arrow give x = 8. The arrow is the
    // timer's context and the button's child, so if the button is destroyed the call is dropped
    // with it.
    QTimer::singleShot(0, arrow_, [toggle, a = arrow_] {
        a->move((toggle->width() - a->width()) / 2, (toggle->height() - a->height()) / 2);
    });
}

void PortsDialog::setExpanded(bool expanded)
{
    // The order matters: revalidate reads expanded_, and sized_ can only measure the new height
    // once the visibility of the extra block has changed.
    expanded_ = expanded;
    arrow_->setExpanded(expanded);
    extra_->setVisible(expanded);
    sized_->refresh();
    // Folding clears the messages of the four hidden fields, unfolding brings them back.
    revalidate();
    // The route places the dialog by its size; tell it the size changed.
    scroller_->updateGeometry();
    // The same deferred steps as for a height change: settle the waiting layouts first, then let
    // the route place the dialog by the new size.
    QTimer::singleShot(0, this, [this] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        scroller_->updateGeometry();
        if (auto* route = dynamic_cast<ModalRoute*>(Route::of(this)))
            route->relayout();
    });
}

PortTexts PortsDialog::texts() const
{
    PortTexts t;
    for (int i = 0; i < portFieldCount; ++i)
        t[static_cast<std::size_t>(i)] = fields_[static_cast<std::size_t>(i)]->text();
    return t;
}

void PortsDialog::revalidate()
{
    // Every field is checked again and not just the edited one, because a conflict shows at both
    // fields. With 7890 in two of them, changing one to 7891 has to clear the message at the other
    // as well.
    const PortTexts t = texts();
    // Hidden fields show no message, yet their texts still count: while folded, a mixed port equal
    // to the hidden socks port is marked as a conflict.
    for (int i = 0; i < portFieldCount; ++i)
        fields_[static_cast<std::size_t>(i)]->setError(i == 0 || expanded_ ? portError(t, i) : std::nullopt);
}

// Returns true after the ports are written, false when a field has an error; then nothing is
// written and the dialog stays open.
bool PortsDialog::submit()
{
    const PortTexts t = texts();
    bool valid = true;
    for (int i = 0; i < portFieldCount; ++i) {
        if (portError(t, i)) {
            valid = false;
            // An error in a hidden field could not be seen, so the block unfolds. That sets
            // expanded_, so it happens at most once in this loop.
            if (i > 0 && !expanded_)
                setExpanded(true);
        }
    }
    // Shows the messages found above, including those of fields that were never edited.
    revalidate();
    if (!valid)
        return false;
    std::array<int, portFieldCount> n{};
    // Each text has passed portError, so it reads as 0 or as 1024 to 49151 and fits an int.
    for (int i = 0; i < portFieldCount; ++i)
        n[static_cast<std::size_t>(i)] = t[static_cast<std::size_t>(i)].trimmed().toInt();
    // All five ports go into one write, so no listener gets a record with just some of them
    // changed.
    RecordNode<ClashConfig>::write(c_, [n](ClashConfig cfg) {
        cfg.mixedPort = n[0];
        cfg.port = n[1];
        cfg.socksPort = n[2];
        cfg.redirPort = n[3];
        cfg.tproxyPort = n[4];
        return cfg;
    });
    // Closing comes last, after the record is up to date. Without a route around the dialog the
    // ports are still written and nothing is closed.
    if (Route* r = Route::of(this))
        r->close();
    return true;
}

QCoro::Task<> PortsDialog::reset()
{
    // The dialog can be destroyed while the confirmation is open. The container's address is
    // therefore taken out before the wait, as c_ is a member too, and afterwards the dialog is
    // reached only through self.
    QPointer<PortsDialog> self(this);
    rx::Container* cp = &c_;
    const l10n::LocalizedMessages msgs;
    auto task = showConfirmDialog(this, msgs.reset(), msgs.resetTip());
    const std::optional<bool> ok = co_await task;
    if (ok != true)
        co_return;
    // Written even when the dialog is already gone, since the answer was yes. The mixed port
    // returns to 7892, the other four to 0, which portError accepts as not opened.
    RecordNode<ClashConfig>::write(*cp, [](ClashConfig cfg) {
        cfg.mixedPort = 7892;
        cfg.port = cfg.socksPort = cfg.redirPort = cfg.tproxyPort = 0;
        return cfg;
    });
    // The fields are not filled again. The dialog closes, and the next one reads the new ports
    // from the record.
    if (self)
        if (Route* r = Route::of(self))
            r->close();
}

QCoro::Task<> openPortsDialog(QWidget* context, rx::Container& c)
{
    rx::Container* cp = &c;
    // The result is not used: the dialog writes the record itself, so waiting here only tells the
    // caller when it has ended.
    auto task = showAnimatedDialog<int>(context, [cp] { return new PortsDialog(*cp); });
    co_await task;
}

// Returns the former source so that the caller can put it back later. Tiles that are already built
// use the new one too, because the copy button and the switch look the source up at each click and
// not when they are made.
SecretSource setExternalControllerSecretSource(SecretSource source)
{
    SecretSource previous = std::move(secretSource());
    secretSource() = std::move(source);
    return previous;
}

}  // namespace corvanta::views
