/*
 * Switches campus mode on and off through the callbacks in CampusServices. Enabling filters the
 * configured hosts, looks up the addresses of each, encodes the resulting map into one string and
 * writes it to the patch along with the DNS switch; disabling erases that string and writes back
 * the switch kept earlier. Both write the state first and apply the profile last, so applying it
 * works from the new values. The encoded string doubles as the sign that the mode is on, which
 * decides whether enabling may keep the user's switch.
 */
#include "editors/campus/campus_mode.h"

#include "account/panel_host_resolver.h"
#include "base/log.h"
#include "base/scheduler.h"
#include "core/campus_host.h"
#include "editors/campus/campus_dns.h"
#include "l10n/localized_messages.h"
#include "storage/config_providers.h"
#include "storage/global_state.h"
#include "storage/preferences.h"
#include "window/app_controller.h"

namespace corvanta::editors {

namespace {

// The size is passed along, so the conversion does not depend on a terminating zero.
const QString encryptedKey = QString::fromLatin1(core::encryptedHostsKey.data(),
                                                 static_cast<qsizetype>(core::encryptedHostsKey.size()));

// Enabling and disabling both write through here: a value sets the list entry, no value erases it,
// and the other hosts of the patch stay as they are.
void setCampusHosts(base::rx::Container& c, std::optional<QString> value, bool overrideDns)
{
    c.notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([&value](core::ClashConfig patch) {
        if (value)
            patch.hosts.set(encryptedKey, *value);
        else
            patch.hosts.erase(encryptedKey);
        return patch;
    });
    c.set(storage::overrideDnsProvider, overrideDns);
}

}  // namespace

QString campusOutcomeText(CampusOutcome outcome)
{
    const l10n::LocalizedMessages msgs;
    switch (outcome) {
    case CampusOutcome::enabled:
        return msgs.campusNetworkEnabled();
    case CampusOutcome::configNotFound:
        return msgs.campusConfigNotFound();
    case CampusOutcome::enableFailed:
        return msgs.campusNetworkEnableFailed();
    case CampusOutcome::disabled:
        return msgs.campusNetworkDisabled();
    case CampusOutcome::disableFailed:
        return msgs.campusNetworkDisableFailed();
    }
    // Reached only by a value outside the enumeration. Without a default label, a compiler can
    // still warn when a new outcome has no case.
    return {};
}

bool isCampusModeOn(const core::ClashConfig& patch)
{
    const QString* value = patch.hosts.find(encryptedKey);
    // The pointer is tested before it is read, as the entry may be absent. An entry that is empty
    // or decrypts to nothing also counts as off, so the next enabling keeps the DNS switch afresh.
    return value && !value->isEmpty() && !core::decryptCampusHosts(*value).empty();
}

QString encodeCampusHosts(const base::OrderedMap<QString, QString>& hosts, std::int64_t timeMs)
{
    base::Json h = base::Json::object();
    for (const auto& [host, addresses] : hosts)
        h[host.toStdString()] = addresses.toStdString();
    const base::Json data{{"t", timeMs}, {"h", std::move(h)}};
    const QByteArray plain = QByteArray::fromStdString(base::dumpJson(data));
    return QString::fromLatin1(core::xorWithHostKey(plain).toBase64());
}

CampusServices campusServices()
{
    CampusServices s;
    s.container = storage::globalState().container.get();
    // Looked up on each call instead of being held, so building the services does not yet touch
    // the controller.
    s.preferences = []() -> storage::Preferences& { return window::appController().preferences(); };
    s.campusHosts = []() -> QCoro::Task<std::vector<QString>> {
        auto reading = account::initPanelHostResolver().getClientConfig();
        const account::ClientConfig config = co_await reading;
        co_return config.campusHosts;
    };
    s.lookup = [](QString host) {
        account::PanelHostResolver& resolver = account::initPanelHostResolver();
        return lookupARecords(resolver.client(), resolver.resolvers(), std::move(host));
    };
    s.applyProfile = [] { return window::appController().applyProfile(false, true); };
    return s;
}

// Returns the accepted hosts in the order they were listed. A failure to read the list is not
// caught here; it travels to enableCampusMode(), which turns it into enableFailed.
QCoro::Task<std::vector<QString>> CampusMode::validHosts()
{
    auto reading = services_.campusHosts();
    const std::vector<QString> listed = co_await reading;
    std::vector<QString> hosts;
    for (const QString& host : listed) {
        if (!isValidCampusHost(host)) {
            base::appLog(QStringLiteral("campus host skipped: not a host name"), base::LogLevel::warning);
            continue;
        }
        // Repeats are dropped before the limit is tested: with 64 hosts held, a repeated one
        // passes silently, while a new 65th logs the warning and ends the loop.
        if (std::find(hosts.begin(), hosts.end(), host) != hosts.end())
            continue;
        if (static_cast<int>(hosts.size()) == maxCampusHosts) {
            base::appLog(QStringLiteral("campus hosts past the first %1 skipped").arg(maxCampusHosts),
                         base::LogLevel::warning);
            break;
        }
        hosts.push_back(host);
    }
    co_return hosts;
}

QCoro::Task<CampusOutcome> CampusMode::enableCampusMode()
{
    base::rx::Container* c = services_.container;
    // A null container leaves nothing to write to, so this ends before any lookup is made.
    if (!c)
        co_return CampusOutcome::enableFailed;
    std::vector<QString> hosts;
    try {
        auto listing = validHosts();
        hosts = co_await listing;
    } catch (const std::exception& e) {
        base::appLog(QStringLiteral("campus hosts unavailable: ") + QString::fromUtf8(e.what()), base::LogLevel::warning);
        co_return CampusOutcome::enableFailed;
    }
    // A list that was read but held no usable host is reported apart from one that could not be
    // read, so the user gets a different message.
    if (hosts.empty())
        co_return CampusOutcome::configNotFound;

    base::OrderedMap<QString, QString> pinned;
    for (const QString& host : hosts) {
        auto looking = services_.lookup(host);
        const std::vector<QString> addresses = co_await looking;
        // One host without an address does not stop the others; enabling fails only if no host at
        // all could be pinned.
        if (addresses.empty()) {
            base::appLog(QStringLiteral("campus host without an address: ") + host, base::LogLevel::warning);
            continue;
        }
        QStringList joined;
        for (const QString& a : addresses)
            joined << a;
        pinned.set(host, joined.join(QLatin1Char(',')));
    }
    if (pinned.empty())
        co_return CampusOutcome::enableFailed;
    const QString value = encodeCampusHosts(pinned, base::scheduler().nowMs());

    // The user's own switch, unless an earlier enabling already kept it.
    try {
        // Example: the user has the switch off, so the first enabling keeps false and turns the
        // switch on. A second enabling finds the list present and skips this step; otherwise it
        // would keep true, the mode's own setting, and disabling could no longer restore false.
        if (!isCampusModeOn(c->read(storage::patchClashConfigProvider))) {
            auto keeping = services_.preferences().setBoolValue(campusOverrideDnsBeforeKey,
                                                                c->read(storage::overrideDnsProvider));
            const bool kept = co_await keeping;
            // The preference must be stored before the switch is overwritten below, because
            // afterwards the user's value could not be read any more.
            if (!kept)
                co_return CampusOutcome::enableFailed;
        }
    } catch (const std::exception& e) {
        base::appLog(QStringLiteral("campus mode: the DNS switch was not kept: ") + QString::fromUtf8(e.what()),
                     base::LogLevel::warning);
        co_return CampusOutcome::enableFailed;
    }
    setCampusHosts(*c, value, true);
    auto applying = services_.applyProfile();
    co_await applying;
    co_return CampusOutcome::enabled;
}

QCoro::Task<CampusOutcome> CampusMode::disableCampusMode()
{
    base::rx::Container* c = services_.container;
    if (!c)
        co_return CampusOutcome::disableFailed;
    // Stays false when no switch was kept, so disabling then turns the DNS override off.
    bool before = false;
    try {
        auto reading = services_.preferences().getBoolValue(campusOverrideDnsBeforeKey);
        const std::optional<bool> kept = co_await reading;
        before = kept.value_or(false);
    } catch (const std::exception&) {
        // A value of another type: the switch goes off, as with none kept.
        before = false;
    }
    // Writing and applying share one handler, so an exception from either is logged and reported
    // as disableFailed.
    try {
        setCampusHosts(*c, std::nullopt, before);
        auto applying = services_.applyProfile();
        co_await applying;
    } catch (const std::exception& e) {
        base::appLog(QStringLiteral("campus mode not disabled: ") + QString::fromUtf8(e.what()), base::LogLevel::warning);
        co_return CampusOutcome::disableFailed;
    }
    co_return CampusOutcome::disabled;
}

}  // namespace corvanta::editors
