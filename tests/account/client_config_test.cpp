// The client configuration and the links document: required lists, lenient
// flags, strict links, key order on writing.

#include <gtest/gtest.h>

#include "account/records/client_config.h"
#include "base/record.h"

namespace corvanta::account {
namespace {

using base::Json;

// Reads small JSON documents into records and checks what is forgiven, what is refused and what is
// written back. The configuration tests start from this object, which holds just the two required
// lists, and add, change or remove keys, so a failure points to the key that was touched. Flags
// accept several JSON forms, while a malformed list or link entry makes the reader throw
// base::RecordError. The writing checks go from JSON to a record and back to JSON.
Json minimalConfig()
{
    return Json { { "hosts", { "https://a.example" } }, { "Carousel", Json::array() } };
}

TEST(ClientConfigRecord, FlagsReadLeniently)
{
    struct Case {
        Json notice;
        std::int64_t expected;
    };
    // Text is trimmed and read as a number, and a whole number is kept, so 2 stays 2 instead of
    // becoming 1. What gives no whole number, such as 1.5, a word or null, counts as 0 and is no
    // error.
    for (const Case& c : { Case { "1", 1 }, Case { true, 1 }, Case { false, 0 }, Case { 1.5, 0 }, Case { 2, 2 },
             Case { " 7 ", 7 }, Case { "on", 0 }, Case { Json::array(), 0 }, Case { nullptr, 0 } }) {
        Json object = minimalConfig();
        object["notice"] = c.notice;
        EXPECT_EQ(clientConfigFromJson(object).notice, c.expected) << c.notice.dump();
    }
    const ClientConfig bare = clientConfigFromJson(minimalConfig());
    EXPECT_EQ(bare.knowledgeCenter, 1) << "missing means on";
    EXPECT_EQ(bare.notice, 0);
    EXPECT_TRUE(bare.more.isEmpty());
    EXPECT_TRUE(bare.campusHosts.empty());
    // The default of 1 is for a missing key only; a written 0 has to win over it.
    Json off = minimalConfig();
    off["KnowledgeCenter"] = 0;
    EXPECT_EQ(clientConfigFromJson(off).knowledgeCenter, 0);
}

TEST(ClientConfigRecord, HostsAndCarouselAreRequiredLists)
{
    // A discarded value is the marker for removing the key. Null cannot serve for that, because a
    // key present with null is a case of its own below.
    const auto broken = [](const char* key, Json value) {
        Json object = minimalConfig();
        if (value.is_discarded())
            object.erase(key);
        else
            object[key] = std::move(value);
        return object;
    };
    // campusHosts may be absent, as the bare configuration shows, but once present its entries
    // have to be texts like those of hosts.
    const Json bad[] = {
        broken("hosts", Json(Json::value_t::discarded)),
        broken("Carousel", Json(Json::value_t::discarded)),
        broken("hosts", "https://a.example"),
        broken("hosts", nullptr),
        broken("hosts", { "https://a.example", 3 }),
        broken("Carousel", { "banner.png" }),
        broken("campusHosts", { 1 }),
    };
    for (const Json& object : bad)
        EXPECT_THROW(clientConfigFromJson(object), base::RecordError) << object.dump();
}

TEST(ClientConfigRecord, WritesEveryKeyInOrderAndReadsBack)
{
    Json object = minimalConfig();
    // The outermost braces make the list and the next pair its single object; with one level less,
    // Carousel would become an object and be refused.
    object["Carousel"]
        = { { { "Carouselimages", "https://a.example/b.png" }, { "Carouseladdress", "https://a.example/" } } };
    object["More"] = "links.example";
    object["UpdateUrl"] = "release.example";
    object["notice"] = "1";
    const ClientConfig config = clientConfigFromJson(object);
    const Json written = clientConfigToJson(config);
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items())
        keys.push_back(key);
    // The input set five keys, yet all sixteen are written. The comparison relies on Json
    // iterating in insertion order.
    EXPECT_EQ(keys,
        (std::vector<std::string> { "Authentication", "host_source", "Customer", "crisp", "InviteLink", "UpdateUrl",
            "notice", "exchange", "TrafficDetails", "OnlineTicket", "KnowledgeCenter", "hosts", "Carousel",
            "campusHosts", "More", "renewalTrafficNotice" }));
    EXPECT_EQ(written["Carousel"][0].dump(),
        R"({"Carouselimages":"https://a.example/b.png","Carouseladdress":"https://a.example/"})");
    EXPECT_EQ(written["notice"], 1);
    // Records are compared here, not documents: the input had the text "1" where the written form
    // has the number 1.
    EXPECT_EQ(clientConfigFromJson(written), config);
}

TEST(MoreLinksRecord, StrictReading)
{
    const Json item = { { "text", "Guide" }, { "icon", "menu_book" }, { "link", "https://a.example/guide" } };
    // The intact item always comes first, so the changed one is list[1] and an error can only come
    // from it.
    const auto document = [&](Json changedItem) {
        return Json { { "groups", { { { "name", "G" }, { "list", { item, std::move(changedItem) } } } } } };
    };
    const MoreLinks links = moreLinksFromJson(document(item));
    ASSERT_EQ(links.groups.size(), 1u);
    ASSERT_EQ(links.groups[0].list.size(), 2u);
    EXPECT_FALSE(links.groups[0].list[1].needConnected) << "missing is false";
    EXPECT_TRUE(moreLinksFromJson(Json { { "groups", Json::array() } }).groups.empty());
    EXPECT_TRUE(moreLinksFromJson(Json { { "groups", { { { "name", "G" }, { "list", Json::array() } } } } })
                    .groups[0]
                    .list.empty());

    Json connected = item;
    connected["needConnected"] = true;
    EXPECT_TRUE(moreLinksFromJson(document(connected)).groups[0].list[1].needConnected);

    // Each document breaks one thing. Unlike the configuration's flags, needConnected takes
    // neither 1 nor the text "true".
    std::vector<Json> bad;
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, Json>> {
             { "needConnected", 1 }, { "needConnected", "true" }, { "icon", nullptr }, { "text", 3 } }) {
        Json changed = item;
        changed[key] = value;
        bad.push_back(document(changed));
    }
    Json noLink = item;
    noLink.erase("link");
    bad.push_back(document(noLink));
    bad.push_back(Json::object());
    bad.push_back(Json { { "groups", { { { "list", Json::array() } } } } });
    bad.push_back(Json { { "groups", { "G" } } });
    for (const Json& object : bad)
        EXPECT_THROW(moreLinksFromJson(object), base::RecordError) << object.dump();

    // The first item never had needConnected, but writing spells out its false.
    EXPECT_EQ(moreLinksToJson(moreLinksFromJson(document(connected))).dump(),
        R"({"groups":[{"name":"G","list":[{"text":"Guide","icon":"menu_book","link":"https://a.example/guide","needConnected":false},)"
        R"({"text":"Guide","icon":"menu_book","link":"https://a.example/guide","needConnected":true}]}]})");
}

}  // namespace
}  // namespace corvanta::account
