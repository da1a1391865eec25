#pragma once
// A profile: one core configuration the user can select, downloaded from a
// subscription URL or local (empty URL). Its configuration text lives in a
// file of its own; this record holds everything else. JSON keys are the
// field names.
//
//   Profile p = base::fromJson<Profile>(json);
//   auto [list, stored] = withProfile(profiles, p);   // stored.label is unique

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include <QDateTime>
#include <QString>

#include "base/ordered_map.h"
#include "base/record.h"
#include "core/enums.h"
#include "core/subscription_info.h"

namespace corvanta::core {

struct Profile {
    std::int64_t id = 0;
    QString label;  // unique among the stored profiles
    std::optional<QString> currentGroupName;  // the group the proxies view last showed
    QString url;  // empty: a local profile
    std::optional<QDateTime> lastUpdateDate;
    std::chrono::microseconds autoUpdateDuration{0};
    std::optional<SubscriptionInfo> subscriptionInfo;
    bool autoUpdate = true;
    base::OrderedMap<QString, QString> selectedMap;  // group name to the selected proxy
    std::set<QString> unfoldSet;  // expanded groups
    OverwriteType overwriteType = OverwriteType::standard;
    std::optional<std::int64_t> scriptId;
    std::optional<int> order;

    static constexpr std::string_view typeName = "Profile";
    static constexpr auto fields = std::tuple{
        base::field("id", &Profile::id).required(),
        base::field("label", &Profile::label),
        base::field("currentGroupName", &Profile::currentGroupName),
        // A subscription URL carries the account's token: never in a log.
        base::field("url", &Profile::url).secret(),
        base::field("lastUpdateDate", &Profile::lastUpdateDate),
        base::field("autoUpdateDuration", &Profile::autoUpdateDuration).required(),
        base::field("subscriptionInfo", &Profile::subscriptionInfo),
        base::field("autoUpdate", &Profile::autoUpdate),
        base::field("selectedMap", &Profile::selectedMap),
        base::field("unfoldSet", &Profile::unfoldSet),
        base::field("overwriteType", &Profile::overwriteType),
        base::field("scriptId", &Profile::scriptId),
        base::field("order", &Profile::order),
    };
    bool operator==(const Profile&) const = default;
};

// url when the profile has a URL, file otherwise.
inline ProfileType profileType(const Profile& profile)
{
    return profile.url.isEmpty() ? ProfileType::file : ProfileType::url;
}

// Ties a user rule to a profile; stored in the link table, no JSON form.
struct ProfileRuleLink {
    std::optional<std::int64_t> profileId;
    std::int64_t ruleId = 0;
    std::optional<RuleScene> scene;
    std::optional<QString> order;  // order key of the rule within the profile's list

    static constexpr std::string_view typeName = "ProfileRuleLink";
    static constexpr auto fields = std::tuple{
        base::field("profileId", &ProfileRuleLink::profileId),
        base::field("ruleId", &ProfileRuleLink::ruleId),
        base::field("scene", &ProfileRuleLink::scene),
        base::field("order", &ProfileRuleLink::order),
    };
    bool operator==(const ProfileRuleLink&) const = default;
};

// The "subscription-userinfo" header ("upload=1; download=2; total=3;
// expire=4"); none gives all zeros. Pieces without "=" (the empty one after
// a trailing ";") and numbers that are not decimal integers are skipped.
SubscriptionInfo parseSubscriptionUserInfo(const std::optional<QString>& value);

struct ProfileListUpdate {
    std::vector<Profile> profiles;
    Profile stored;  // the profile as stored, with its unique label
};

// Replaces the first profile with the same id, or appends; the stored label
// is made unique against the other profiles.
ProfileListUpdate withProfile(const std::vector<Profile>& profiles, const Profile& profile);

// The label unchanged when no other profile (another id) holds its trimmed
// form (the decimal id when blank); else the first free copy label of it.
QString uniqueProfileLabel(const std::vector<Profile>& profiles, const QString& text, std::int64_t id);

// "Work" -> "Work(1)", "Work(1)" -> "Work(2)", "Work(9)" -> "Work(10)".
QString nextCopyLabel(const QString& text);

}  // namespace corvanta::core
