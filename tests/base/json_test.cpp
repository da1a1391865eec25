/*
 * Checks JSON parsing and writing, the conversion of QString and OrderedMap, and the cap on
 * nesting depth. Texts go through parseJson and dumpJson and are compared as strings where key
 * order or number kind matters, because those show in the text. The depth tests use two sources:
 * generated text for the parsers, and trees built directly in memory for the writers, since no
 * parser would accept such trees.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "base/ordered_map.h"

using namespace corvanta::base;

TEST(Json, KeepsKeyOrderIntegersAndFloatsApart)
{
    // The id is 2^58 + 1. A double has 53 significant bits and would round it to 2^58, so the
    // exact result shows that integers do not pass through floating point.
    const Json j = parseJson(R"({"z": 1, "a": 3.0, "id": 288230376151711745})");
    EXPECT_EQ(dumpJson(j), R"({"z":1,"a":3.0,"id":288230376151711745})");
    EXPECT_TRUE(j.at("z").is_number_integer());
    EXPECT_TRUE(j.at("a").is_number_float());
    EXPECT_EQ(j.at("id").get<std::int64_t>(), (std::int64_t{1} << 58) + 1);
}

TEST(Json, QStringConvertsBothWays)
{
    Json j;
    j["name"] = QStringLiteral("节点 🚀");
    EXPECT_EQ(j.at("name").get<QString>(), QStringLiteral("节点 🚀"));
    EXPECT_EQ(j.at("name").get<std::string>(), "节点 🚀");
}

// The position is where parsing had to stop: in the first case column 15 is the brace found where
// the last letter of "true" was due, and for the unclosed array column 6 is one past its five
// characters.
TEST(Json, ParseErrorsNameLineAndColumnWithoutQuotingInput)
{
    struct Case {
        std::string text;
        std::string where;
    };
    const Case cases[] = {
        {"{\"a\": 1,\n \"secret\": tru}", "line 2, column 15"},
        {"[1, 2", "line 1, column 6"},
        {"", "line 1, column 1"},
        {std::string("\"\xff\""), "line 1, column 2"},
    };
    for (const auto& c : cases) {
        try {
            parseJson(c.text);
            // Reached if the text was accepted.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const JsonError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.where), std::string::npos) << message;
            EXPECT_EQ(message.find("secret"), std::string::npos) << message;
        }
    }
}

// The JSON library's own dump throws on invalid UTF-8 by default, so dumpJson has to choose
// another error handler.
TEST(Json, DumpReplacesInvalidUtf8InsteadOfThrowing)
{
    Json j = std::string("a\xff");
    EXPECT_NO_THROW(dumpJson(j));
}

TEST(OrderedMap, IteratesInInsertionOrderAndCompareIgnoresOrder)
{
    OrderedMap<QString, int> a;
    a.set(QStringLiteral("b"), 2);
    a.set(QStringLiteral("a"), 1);
    a.set(QStringLiteral("b"), 3);  // replaced in place
    EXPECT_EQ(a.keys(), (std::vector<QString>{QStringLiteral("b"), QStringLiteral("a")}));

    const OrderedMap<QString, int> b{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 3}};
    EXPECT_EQ(a, b);
    // Equal maps must hash alike, so the hash has to ignore insertion order just as the comparison
    // does.
    EXPECT_EQ(hashOrderedMap(a), hashOrderedMap(b));

    OrderedMap<QString, int> c = b;
    c.set(QStringLiteral("a"), 2);
    EXPECT_NE(c, b);
    EXPECT_NE(hashOrderedMap(c), hashOrderedMap(b));

    OrderedMap<QString, int> d = b;
    d.set(QStringLiteral("c"), 0);
    EXPECT_NE(d, b);
    EXPECT_TRUE(d.erase(QStringLiteral("a")));
    EXPECT_FALSE(d.contains(QStringLiteral("a")));
    EXPECT_EQ(d.at(QStringLiteral("c")), 0);
    // Erasing closes the gap and keeps the order of the remaining keys.
    EXPECT_EQ(d.keys(), (std::vector<QString>{QStringLiteral("b"), QStringLiteral("c")}));
}

TEST(OrderedMap, JsonFormKeepsOrderAndRejectsNonObjects)
{
    const OrderedMap<std::string, int> m{{"z", 1}, {"a", 2}};
    const Json j = m;
    EXPECT_EQ(dumpJson(j), R"({"z":1,"a":2})");
    EXPECT_EQ(j.get<decltype(m)>(), m);
    EXPECT_THROW((Json::array().get<OrderedMap<std::string, int>>()), Json::type_error);
    // The nested braces build an object here, so it is the text value that fails to convert to
    // int.
    EXPECT_THROW((Json{{"a", "x"}}.get<OrderedMap<std::string, int>>()), Json::type_error);
}

namespace {

// Repeats open and then close, levels times each. One repetition can add more than one level: the
// pair with an object and an array adds two.
std::string nested(int levels, const std::string& open = "[", const std::string& close = "]")
{
    std::string text;
    text.reserve(static_cast<std::size_t>(levels) * (open.size() + close.size()));
    for (int i = 0; i < levels; ++i)
        text += open;
    for (int i = 0; i < levels; ++i)
        text += close;
    return text;
}

// Built without parsing, the way code could build it: levels nested arrays.
Json deepTree(int levels)
{
    // The root counts as level 1, so the loop adds levels - 1 arrays. The pointer stays valid
    // because a parent gets no further elements once its child has been entered.
    Json root = Json::array();
    Json* innermost = &root;
    for (int i = 1; i < levels; ++i) {
        innermost->push_back(Json::array());
        innermost = &innermost->back();
    }
    return root;
}

}  // namespace

// 100,000 brackets are 200 KB: walking such a tree recursively would blow the
// stack, so every parser stops at the cap, wherever the nesting sits.
TEST(Json, NestingPastTheCapIsRefused)
{
    const std::string tooDeep[] = {
        nested(100000),
        nested(100000, R"({"a":)", "}"),
        nested(maxJsonDepth + 1),
        nested(maxJsonDepth + 1, R"({"k":[)", "]}"),
        R"({"ok": 1, "deep": )" + nested(maxJsonDepth) + "}",
        std::string(100000, '['),  // never closed
    };
    for (const std::string& text : tooDeep) {
        EXPECT_THROW(parseJson(text), JsonDepthError) << text.size();
        EXPECT_THROW(parseJson(QString::fromStdString(text)), JsonDepthError) << text.size();
    }

    const Json atCap = parseJson(nested(maxJsonDepth));
    // The cap itself is still allowed: a tree counts as deeper only from the next level on.
    EXPECT_FALSE(jsonDeeperThan(atCap));
    EXPECT_TRUE(jsonDeeperThan(atCap, maxJsonDepth - 1));
    EXPECT_EQ(dumpJson(atCap), nested(maxJsonDepth));
    EXPECT_EQ(dumpJson(parseJson(R"({"a": [1, {"b": null}]})")), R"({"a":[1,{"b":null}]})");
    // A syntax error stays one, with its position.
    EXPECT_THROW(parseJson("[1,]"), JsonError);
    EXPECT_FALSE(std::string(JsonDepthError().what()).empty());
}

// Code may build a tree deeper than any parser accepts: writing it fails
// cleanly (it could never be read back) and its text form stops at the cap.
TEST(Json, DeepTreesNeitherDumpNorOverflow)
{
    const Json deep = deepTree(100000);
    EXPECT_TRUE(jsonDeeperThan(deep));
    EXPECT_THROW(dumpJson(deep), JsonDepthError);
    EXPECT_THROW(dumpJsonText(deep), JsonDepthError);

    // The first container past the cap is replaced by the string "...", so exactly maxJsonDepth
    // arrays remain around it.
    const std::string shown = std::string(maxJsonDepth, '[') + "\"...\"" + std::string(maxJsonDepth, ']');
    EXPECT_EQ(dumpJsonTextForm(deep), shown);
    const Json capped = cappedJson(deep);
    EXPECT_FALSE(jsonDeeperThan(capped));
    EXPECT_EQ(dumpJson(capped), shown);

    // Within the cap nothing changes; objects keep their order.
    const Json object = parseJson(R"({"z": [1, {"y": 2}], "a": "..."})");
    EXPECT_EQ(cappedJson(object), object);
    EXPECT_EQ(dumpJsonTextForm(object), dumpJson(object));
    // With a cap of 1 the outer object stays and the array under z becomes the placeholder.
    EXPECT_EQ(dumpJson(cappedJson(object, 1)), R"({"z":"...","a":"..."})");
}
