/*
 * Pins how a profile is read from JSON, written back and printed, and how subscription headers and
 * copy labels are worked out. Records are mostly compared whole, so a field that a test does not
 * mention must still hold its default. The label tests go from counting one label up, to making a
 * label unique against a list, to storing a profile in a list.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/record_json.h"
#include "base/record_text.h"
#include "core/profile.h"

using namespace corvanta;
using namespace corvanta::core;
using namespace std::chrono_literals;
using base::Json;
using base::parseJson;

namespace {

// 24 × 3,600 s × 1,000,000 µs, the JSON form of the 24h that profileWith sets.
constexpr std::int64_t dayInMicroseconds = 86'400'000'000;

// Leaves the other fields at the record's own defaults. The 24h has to match the microseconds in
// MinimalObjectTakesDefaults, or that comparison fails.
Profile profileWith(std::int64_t id, const char* label)
{
    Profile p;
    p.id = id;
    p.label = QString::fromUtf8(label);
    p.autoUpdateDuration = 24h;
    return p;
}

}  // namespace

TEST(ProfileTest, MinimalObjectTakesDefaults)
{
    const Profile p = base::fromJson<Profile>(parseJson(R"({"id": 5, "autoUpdateDuration": 86400000000})"));
    EXPECT_EQ(p, profileWith(5, ""));
    EXPECT_TRUE(p.url.isEmpty());
    EXPECT_TRUE(p.autoUpdate);
    EXPECT_EQ(p.overwriteType, OverwriteType::standard);
    EXPECT_TRUE(p.selectedMap.empty());
    EXPECT_TRUE(p.unfoldSet.empty());
    EXPECT_EQ(profileType(p), ProfileType::file);
}

TEST(ProfileTest, FullProfileSurvivesWriteAndRead)
{
    Profile p = profileWith(7, "Work");
    p.currentGroupName = QStringLiteral("Proxy");
    p.url = QStringLiteral("https://sub.example/api?token=secret");
    p.lastUpdateDate = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 250), Qt::UTC);
    p.subscriptionInfo = SubscriptionInfo{1, 2, 3, 4};
    p.autoUpdate = false;
    p.selectedMap.set(QStringLiteral("Proxy"), QStringLiteral("Tokyo 1"));
    p.unfoldSet = {QStringLiteral("Proxy"), QStringLiteral("Auto")};
    p.overwriteType = OverwriteType::script;
    // Above 2^53, so a reader or writer that went through a double would come back with
    // 1234567890123456768.
    p.scriptId = 1234567890123456789;
    p.order = 3;

    const Json written = base::toJson(p);
    // Gathered in iteration order, so the comparison pins the sequence of the keys as well as
    // their names.
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "currentGroupName", "url", "lastUpdateDate",
                                              "autoUpdateDuration", "subscriptionInfo", "autoUpdate",
                                              "selectedMap", "unfoldSet", "overwriteType", "scriptId", "order"}));
    EXPECT_EQ(written["autoUpdateDuration"], dayInMicroseconds);
    EXPECT_EQ(written["overwriteType"], "script");
    EXPECT_TRUE(written["unfoldSet"].is_array());
    EXPECT_EQ(base::fromJson<Profile>(parseJson(base::dumpJson(written))), p);

    const Json local = base::toJson(profileWith(8, "Local"));
    EXPECT_TRUE(local["lastUpdateDate"].is_null());
    EXPECT_TRUE(local["subscriptionInfo"].is_null());
}

TEST(ProfileTest, ReaderErrors)
{
    // 5.9 is cut to 5, 1.5e3 is read as 1500 µs, and a null label counts as an absent one.
    Profile truncated = profileWith(5, "");
    truncated.autoUpdateDuration = 1500us;
    EXPECT_EQ(base::fromJson<Profile>(parseJson(R"({"id": 5.9, "autoUpdateDuration": 1.5e3, "label": null})")),
              truncated);
    EXPECT_THROW(base::fromJson<Profile>(parseJson(R"({"id": 5})")), base::RecordError);
    EXPECT_THROW(base::fromJson<Profile>(parseJson(R"({"autoUpdateDuration": 1})")), base::RecordError);
    EXPECT_THROW(base::fromJson<Profile>(parseJson(R"({"id": 5, "autoUpdateDuration": 1, "selectedMap": {"a": 1}})")),
                 base::RecordError);
    EXPECT_THROW(base::fromJson<Profile>(parseJson(R"({"id": 5, "autoUpdateDuration": 1, "unfoldSet": "a"})")),
                 base::RecordError);
    EXPECT_THROW(
        base::fromJson<Profile>(parseJson(R"({"id": 5, "autoUpdateDuration": 1, "lastUpdateDate": "yesterday"})")),
        base::RecordError);
    // Caught by hand because the message is checked too. FAIL() returns from the test, so reading
    // without an error cannot pass.
    try {
        base::fromJson<Profile>(parseJson(R"({"id": 5, "autoUpdateDuration": 1, "overwriteType": "merge"})"));
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "`merge` is not one of the supported values: standard, script");
    }
}

TEST(ProfileTest, TextFormHidesTheSubscriptionUrl)
{
    Profile p = profileWith(7, "Work");
    p.url = QStringLiteral("https://sub.example/api?token=secret");
    const QString text = base::textForm(p);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Profile(id: 7, label: Work, currentGroupName: null, url: ***")));
    EXPECT_FALSE(text.contains(QStringLiteral("token")));
}

TEST(ProfileTest, SubscriptionUserInfoHeader)
{
    struct Case {
        const char* header;
        SubscriptionInfo expected;
    };
    // Parts are split at semicolons and trimmed, names match by exact case, and a later part
    // overrides an earlier one: upload=1, upload=3, Upload=9 gives 3. A value that is not a number
    // becomes 0 and still overrides, so upload=1 followed by upload=x ends at 0.
    const Case cases[] = {
        {"upload=100; download=200; total=1000; expire=42", {100, 200, 1000, 42}},
        {"upload=1;download=2", {1, 2, 0, 0}},
        {"upload=1; download=2; total=lots; expire=9", {1, 2, 0, 9}},
        {"  upload=5 ;  download=6  ;", {5, 6, 0, 0}},
        {"upload=5; total=10;", {5, 0, 10, 0}},
        {"garbage; upload=7; ;", {7, 0, 0, 0}},
        {"upload=1; upload=3; Upload=9; other=4", {3, 0, 0, 0}},
        {"upload=1; upload=x", {0, 0, 0, 0}},
        {"total=107374182400000", {0, 0, 107374182400000, 0}},
        {"", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(parseSubscriptionUserInfo(QString::fromUtf8(c.header)), c.expected);
    }
    EXPECT_EQ(parseSubscriptionUserInfo(std::nullopt), SubscriptionInfo{});
}

TEST(ProfileTest, NextCopyLabel)
{
    // Digits in brackets count as a copy number when they end the label; otherwise (1) is
    // appended, as for a(1)b. The twenty nines do not fit in 64 bits, so the number cannot be
    // raised through a 64-bit integer.
    const std::pair<const char*, const char*> cases[] = {
        {"Work", "Work(1)"},
        {"Work(1)", "Work(2)"},
        {"Work(9)", "Work(10)"},
        {"Work(100)", "Work(101)"},
        {"Work(x)", "Work(x)(1)"},
        {"Work()", "Work()(1)"},
        {"Work (3)", "Work (4)"},
        {"a(1)b", "a(1)b(1)"},
        {"(99999999999999999999)", "(100000000000000000000)"},
        {"", "(1)"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(nextCopyLabel(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(ProfileTest, StoredLabelsStayUnique)
{
    struct Case {
        std::vector<Profile> list;
        Profile profile;
        const char* stored;
    };
    // The profile's own entry, matched by id, does not block its label: id 2 keeps Work(1), but
    // when id 3 holds Work(1) a new Work moves on to Work(2). The new label is trimmed for the
    // comparison, yet kept with its blanks when it is free. An empty label is compared as the id:
    // 5 is taken, so the result is 5(1).
    const Case cases[] = {
        {{profileWith(1, "Work")}, profileWith(2, "Work"), "Work(1)"},
        {{profileWith(1, "Work"), profileWith(2, "Work(1)")}, profileWith(2, "Work(1)"), "Work(1)"},
        {{profileWith(1, "Work"), profileWith(3, "Work(1)")}, profileWith(2, "Work"), "Work(2)"},
        {{profileWith(1, "Work(9)")}, profileWith(2, "Work(9)"), "Work(10)"},
        {{profileWith(1, "Work")}, profileWith(1, "Work"), "Work"},
        {{profileWith(1, "Home")}, profileWith(2, "  Work "), "  Work "},
        {{profileWith(1, "Work")}, profileWith(2, " Work "), "Work(1)"},
        {{profileWith(1, "Home")}, profileWith(5, "  "), "  "},
        {{profileWith(1, "5")}, profileWith(5, ""), "5(1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.label.toStdString() + " -> " + c.stored);
        EXPECT_EQ(uniqueProfileLabel(c.list, c.profile.label, c.profile.id), QString::fromUtf8(c.stored));
    }
}

TEST(ProfileTest, WithProfileReplacesOrAppends)
{
    const std::vector<Profile> list{profileWith(1, "Work"), profileWith(2, "Home")};

    // Id 3 is new, so it goes to the end. Work is taken, so the stored profile differs from the
    // one passed in and is returned separately.
    const ProfileListUpdate added = withProfile(list, profileWith(3, "Work"));
    EXPECT_EQ(added.stored, profileWith(3, "Work(1)"));
    EXPECT_EQ(added.profiles, (std::vector<Profile>{list[0], list[1], added.stored}));

    Profile renamed = profileWith(2, "Home");
    renamed.url = QStringLiteral("https://sub.example/2");
    const ProfileListUpdate replaced = withProfile(list, renamed);
    EXPECT_EQ(replaced.stored, renamed);
    EXPECT_EQ(replaced.profiles, (std::vector<Profile>{list[0], renamed}));

    // Storing the result again changes nothing.
    const ProfileListUpdate again = withProfile(added.profiles, added.stored);
    EXPECT_EQ(again.profiles, added.profiles);
}
