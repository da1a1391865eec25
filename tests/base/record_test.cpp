/*
 * Checks records, structs that describe themselves through a static fields tuple, from which JSON
 * reading and writing, equality, hashing and text output are derived. The local types cover the
 * field kinds and options: required, secret, tolerant, renamed and write-only. Most tests build a
 * record or parse one, run it through a single derived operation and compare the result with exact
 * text or with a default record. The order of the tuple is the order of keys in JSON and of fields
 * in text.
 */
#include <gtest/gtest.h>

#include "base/fixed_list.h"
#include "base/record_hash.h"
#include "base/record_json.h"
#include "base/record_text.h"

using namespace corvanta::base;

namespace {
enum class BoxShade { plain, darkGrey };
}  // namespace

template <>
struct corvanta::base::EnumTraits<BoxShade> {
    // Text output uses this name and not the C++ one, which is why the values print as
    // Shade.plain.
    static constexpr std::string_view typeName = "Shade";
    static constexpr EnumEntry<BoxShade> entries[] = {
        {BoxShade::plain, "plain"},
        {BoxShade::darkGrey, "darkGrey", "dark-grey"},
    };
};

namespace {

struct Item {
    QString name;
    int count = 0;

    static constexpr std::string_view typeName = "Item";
    static constexpr auto fields = std::tuple{
        field("name", &Item::name).required(),
        field("count", &Item::count),
    };
    bool operator==(const Item&) const = default;
};

// The initializers matter: a field that is missing or null in the input keeps them, and the tests
// compare against Box{}. They differ from the plain zero values of their types in several places
// so that a lost default is noticed.
struct Box {
    std::int64_t id = 0;
    QString label = QStringLiteral("box");
    std::optional<QString> note;
    double weight = 0.5;
    BoxShade shade = BoxShade::plain;
    std::vector<Item> items;
    OrderedMap<QString, int> tags;
    std::set<QString> flags;
    QString token;
    std::vector<BoxShade> shades{BoxShade::darkGrey};
    QString stamp = QStringLiteral("now");

    static constexpr std::string_view typeName = "Box";
    static constexpr auto fields = std::tuple{
        field("id", &Box::id),
        field("label", &Box::label),
        field("note", &Box::note),
        field("weight", &Box::weight),
        field("shade", &Box::shade),
        field("items", &Box::items),
        field("tags", &Box::tags),
        field("flags", &Box::flags),
        field("token", &Box::token).secret(),
        field("shades", &Box::shades).tolerant(),
        field("stamp", &Box::stamp).key("Stamp").writeOnly(),
    };
    bool operator==(const Box&) const = default;
};

template <typename A, typename B>
struct Pair {
    A a;
    B b;

    using TypeArguments = std::tuple<A, B>;
    static constexpr std::string_view typeName = "Pair";
    static constexpr auto fields = std::tuple{field("a", &Pair::a), field("b", &Pair::b)};
    bool operator==(const Pair&) const = default;
};

// A record that cannot default its == because of the capped list.
struct Feed {
    QString name;
    // The list keeps the two newest entries.
    FixedList<Item> items{2};

    static constexpr std::string_view typeName = "Feed";
    static constexpr auto fields = std::tuple{field("name", &Feed::name), field("items", &Feed::items)};
    bool operator==(const Feed& other) const { return recordEquals(*this, other); }
};

// Returns the error text, or a marker when reading succeeded, so both outcomes can be compared as
// strings.
std::string readError(const char* json)
{
    try {
        fromJson<Box>(parseJson(json));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(read)";
}

}  // namespace

TEST(Record, MissingNullAndUnknownKeysGiveDefaults)
{
    const Box empty = fromJson<Box>(parseJson("{}"));
    EXPECT_EQ(empty, Box{});
    const Box nulls = fromJson<Box>(parseJson(
        R"({"id": null, "label": null, "shade": null, "items": null, "shades": null, "other": [1], "Stamp": "x"})"));
    // The "Stamp" value "x" is ignored and the unknown key is skipped, so even this input gives a
    // default record.
    EXPECT_EQ(nulls, Box{});
}

// Fractions are cut toward zero: 12.7 becomes 12 and -3.9 becomes -3, not -4. The id, 2^58 + 1,
// would lose its last digit if it went through a double.
TEST(Record, NumbersAreTruncatedAndIntegersStayExact)
{
    const Box box = fromJson<Box>(parseJson(
        R"({"id": 288230376151711745, "weight": 3, "items": [{"name": "a", "count": 12.7}, {"name": "b", "count": -3.9}]})"));
    EXPECT_EQ(box.id, (std::int64_t{1} << 58) + 1);
    EXPECT_EQ(toJson(box).at("id").get<std::int64_t>(), (std::int64_t{1} << 58) + 1);
    EXPECT_EQ(dumpJson(toJson(box).at("id")), "288230376151711745");
    EXPECT_EQ(box.weight, 3.0);
    EXPECT_EQ(box.items[0].count, 12);
    EXPECT_EQ(box.items[1].count, -3);
    EXPECT_EQ(fromJson<Box>(parseJson(R"({"id": 1.5e3})")).id, 1500);
}

TEST(Record, WrongKindsNameThePath)
{
    struct Case {
        const char* json;
        std::string error;
    };
    // A path starts at the record type and adds field names, list indexes and map keys. Null is an
    // error for the required name, though other fields take it as their default. 1e12 is a whole
    // number but too large for an int. The enum error is passed on as it is, without a path.
    const Case cases[] = {
        {R"({"label": 1})", "Box.label: expected string, got number"},
        {R"({"id": "1"})", "Box.id: expected number, got string"},
        {R"({"id": true})", "Box.id: expected number, got boolean"},
        {R"({"items": [{"name": "a"}, {"name": 2}]})", "Box.items[1].name: expected string, got number"},
        {R"({"items": [{"count": 1}]})", "Box.items[0].name: required value missing"},
        {R"({"items": [{"name": null}]})", "Box.items[0].name: expected string, got null"},
        {R"({"items": {}})", "Box.items: expected array, got object"},
        {R"({"tags": {"a": 1, "b": "x"}})", "Box.tags.b: expected number, got string"},
        {R"({"items": [{"name": "a", "count": 1e12}]})", "Box.items[0].count: number out of range"},
        {R"({"shade": "darkGrey"})", "`darkGrey` is not one of the supported values: plain, dark-grey"},
        {R"({"shades": {}})", "Box.shades: expected array, got object"},
        {R"([])", "Box: expected object, got array"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readError(c.json), c.error) << c.json;
}

TEST(Record, TolerantFieldFallsBackOnBadContent)
{
    // One bad element discards the valid one as well: the result is the default list with
    // darkGrey, not a list with plain.
    EXPECT_EQ(fromJson<Box>(parseJson(R"({"shades": ["plain", "nope"]})")).shades, Box{}.shades);
    EXPECT_EQ(fromJson<Box>(parseJson(R"({"shades": ["plain", 3]})")).shades, Box{}.shades);
    // An empty array is valid content and does not bring the default back.
    EXPECT_EQ(fromJson<Box>(parseJson(R"({"shades": []})")).shades, std::vector<BoxShade>{});
}

TEST(Record, WritesEveryKeyInFieldOrderAndReadsBack)
{
    Box box;
    box.id = 7;
    box.items = {{QStringLiteral("a"), 1}};
    box.tags.set(QStringLiteral("z"), 1);
    box.tags.set(QStringLiteral("a"), 2);
    box.flags = {QStringLiteral("f")};
    box.shade = BoxShade::darkGrey;
    const Json j = toJson(box);
    // The empty optional is written as null, not left out, and the tags keep insertion order with
    // z before a.
    EXPECT_EQ(dumpJson(j),
              R"({"id":7,"label":"box","note":null,"weight":0.5,"shade":"dark-grey","items":[{"name":"a","count":1}],)"
              R"("tags":{"z":1,"a":2},"flags":["f"],"token":"","shades":["dark-grey"],"Stamp":"now"})");
    // This holds because stamp still has its default. Being write-only, a changed stamp would not
    // come back.
    EXPECT_EQ(fromJson<Box>(j), box);
}

TEST(Record, EqualityAndHashAreDeep)
{
    Box a;
    a.items = {{QStringLiteral("x"), 1}, {QStringLiteral("y"), 2}};
    a.tags = {{QStringLiteral("p"), 1}, {QStringLiteral("q"), 2}};
    // The order of map entries does not count, while the order of list elements does, as the
    // swapped items show below.
    Box sameOtherMapOrder = a;
    sameOtherMapOrder.tags = {{QStringLiteral("q"), 2}, {QStringLiteral("p"), 1}};
    Box otherListOrder = a;
    std::swap(otherListOrder.items[0], otherListOrder.items[1]);
    Box nestedChange = a;
    nestedChange.items[1].count = 3;

    EXPECT_EQ(a, sameOtherMapOrder);
    EXPECT_EQ(hashValue(a), hashValue(sameOtherMapOrder));
    EXPECT_NE(a, otherListOrder);
    EXPECT_NE(a, nestedChange);
    EXPECT_NE(hashValue(a), hashValue(nestedChange));

    EXPECT_EQ(hashValue(Number(3)), hashValue(Number(3.0)));
    // The JSON library treats 1 and 1.0 as equal, so their hashes must agree too.
    EXPECT_EQ(hashValue(Json(1)), hashValue(Json(1.0)));
}

TEST(Record, TextForm)
{
    Box box;
    box.label = QStringLiteral("a b");
    box.weight = 1.0;
    box.token = QStringLiteral("s3cret");
    box.tags.set(QStringLiteral("k"), 1);
    box.items = {{QStringLiteral("x"), 2}};
    EXPECT_EQ(textForm(box),
              QStringLiteral("Box(id: 0, label: a b, note: null, weight: 1.0, shade: Shade.plain, "
                             "items: [Item(name: x, count: 2)], tags: {k: 1}, flags: {}, token: ***, "
                             "shades: [Shade.darkGrey], stamp: now)"));

    struct Case {
        QString text;
        QString expected;
    };
    // Optionals print as Item? in type names and strings appear without quotes. A whole double
    // keeps its ".0", so 2 in a list of doubles prints as 2.0. The list of doubles marks where the
    // notation changes: 1e20 is written out and 1e21 is not, 0.00001 is written out and 1.5e-7 is
    // not. Negative zero keeps its sign.
    const Case cases[] = {
        {textForm(Pair<QString, int>{QStringLiteral("x"), 1}), QStringLiteral("Pair<String, int>(a: x, b: 1)")},
        {textForm(Pair<std::optional<Item>, std::vector<double>>{std::nullopt, {0.1, 2}}),
         QStringLiteral("Pair<Item?, List<double>>(a: null, b: [0.1, 2.0])")},
        {textForm(Json::parse(R"({"a": [1, "t", 2.0, null]})")), QStringLiteral("{a: [1, t, 2.0, null]}")},
        {textForm(Number(2.5)), QStringLiteral("2.5")},
        {textForm(std::vector<double>{1e20, 1e21, 1.5e-7, 0.00001, -0.0, 123.456}),
         QStringLiteral("[100000000000000000000.0, 1e+21, 1.5e-7, 0.00001, -0.0, 123.456]")},
        {textForm(std::chrono::microseconds(3'000'000)), QStringLiteral("0:00:03.000000")},
        {textForm(std::optional<QString>{}), QStringLiteral("null")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

// A JSON field nested past the cap prints its first levels and "...",
// however deep it goes (built in code: no parser accepts it).
TEST(Record, TextFormOfDeepJsonStopsAtTheCap)
{
    // Level 1 is the array and level 2 the object in it, so the loop starts at 3. The pointer
    // stays valid because each object gets just one member.
    Json deep = Json::array({Json::object()});
    Json* innermost = &deep.back();
    for (int level = 3; level <= 100000; ++level) {
        (*innermost)["k"] = Json::object();
        innermost = &(*innermost)["k"];
    }
    // Moving hands over the root alone; a copy would have to rebuild all 100,000 levels.
    Pair<QString, Json> pair{QStringLiteral("x"), std::move(deep)};
    QString expected = QStringLiteral("Pair<String, Json>(a: x, b: [");
    // The array already used level 1, so this opens maxJsonDepth - 1 objects. With a cap of 3 the
    // JSON part would read [{k: {k: ...}}].
    for (int level = 2; level <= maxJsonDepth; ++level)
        expected += QStringLiteral("{k: ");
    expected += QStringLiteral("...");
    for (int level = 2; level <= maxJsonDepth; ++level)
        expected += QLatin1Char('}');
    expected += QStringLiteral("])");
    EXPECT_EQ(textForm(pair), expected);
}

// Local times are written without a zone and UTC times with Z, both with three digits of
// milliseconds even when they are zero.
TEST(Record, DateTimesAsIsoText)
{
    const QDateTime local(QDate(2024, 5, 1), QTime(10, 0, 0, 7), Qt::LocalTime);
    EXPECT_EQ(toJson(local), Json("2024-05-01T10:00:00.007"));
    const QDateTime utc(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    EXPECT_EQ(toJson(utc), Json("2024-05-01T10:00:00.000Z"));
    const auto read = fromJson<QDateTime>(Json("2024-05-01T18:00:00.123456789+08:00"));
    // 18:00 at +08:00 is 10:00 UTC. The fraction is kept to milliseconds, so .123456789 becomes
    // 123. QDateTime compares points in time, so the zone of the result does not matter here.
    EXPECT_EQ(read, QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 123), Qt::UTC));
    EXPECT_THROW(fromJson<QDateTime>(Json("yesterday")), RecordError);
}

// The lists in a and b are separate objects, so equality and hash must look at the entries and not
// at which list holds them.
TEST(Record, CappedListFieldsCompareHashAndPrintByEntries)
{
    Feed a;
    Feed b;
    EXPECT_EQ(a, b);
    a.items.add({QStringLiteral("x"), 1});
    EXPECT_NE(a, b);
    b.items.add({QStringLiteral("x"), 1});
    EXPECT_EQ(a, b);
    EXPECT_EQ(hashValue(a), hashValue(b));
    b.items.add({QStringLiteral("y"), 2});
    b.items.add({QStringLiteral("z"), 3});  // drops x
    EXPECT_EQ(textForm(b), QStringLiteral("Feed(name: , items: [Item(name: y, count: 2), Item(name: z, count: 3)])"));
    Feed other = b;
    other.items = FixedList<Item>(3, b.items.items());  // same entries, another capacity
    // The maximum length takes part in the comparison: 3 here against 2 in b.
    EXPECT_NE(other, b);
    EXPECT_EQ(typeNameOf<FixedList<Item>>(), QStringLiteral("FixedList<Item>"));
}
