/*
 * Feeds YAML text to parseYaml and JSON trees to emitYaml, then compares values, key order, error
 * positions and exact output text. Most parser and layout tests loop over a table of cases, so a
 * failure message has to name its input. The limit tests build their input by repetition to land
 * exactly on a cap or one step past it. The last two tests share one profile-shaped tree and send
 * it through emitYaml and back, once through parseYaml and once through an external tool.
 * sameTyped does the comparison wherever the number type matters.
 */
#include <gtest/gtest.h>

#include "base/yaml.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>

using namespace corvanta::base;
using Json = nlohmann::ordered_json;

namespace {

// ordered_json's == treats 1 and 1.0, or 1 and 1u, as equal; configuration
// values must keep their exact type. A JSON reader makes every positive
// integer unsigned, so signedness can be let go.
bool sameTyped(const Json& a, const Json& b, bool signedness = true)
{
    // is_number_integer() holds for signed and unsigned values alike, so with signedness false an
    // int64 443 and a uint64 443 pass this check and are compared by value further down.
    const bool bothIntegers = a.is_number_integer() && b.is_number_integer();
    if (a.type() != b.type() && !(bothIntegers && !signedness))
        return false;
    if (a.is_number_float()) {
        const double x = a.get<double>();
        const double y = b.get<double>();
        // NaN differs from itself under ==, and 0.0 equals -0.0, so both need their own test: two
        // NaNs match here, and the sign bit keeps the zeros apart.
        return (std::isnan(x) && std::isnan(y)) || (x == y && std::signbit(x) == std::signbit(y));
    }
    // Only arrays and objects go on from here; null, booleans, strings and integers are settled by
    // plain equality.
    if (!a.is_structured())
        return a == b;
    if (a.size() != b.size())
        return false;
    if (a.is_object()) {
        // Both iterators step together, so the same keys in another order count as a difference.
        // The size check above keeps j from running past its end.
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i.key() != j.key() || !sameTyped(*i, *j, signedness))
                return false;
        return true;
    }
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameTyped(a[i], b[i], signedness))
            return false;
    return true;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(YamlParse, TypesScalarsByTheCoreSchema)
{
    struct Case {
        std::string value; // written after "v: "
        Json expected;
    };
    // The C++ type of each expected value is part of the check. A number that fits int64 must come
    // back signed, so 443 is written as std::int64_t{443}; only 18446744073709551615, which is too
    // large for that, is expected as unsigned.
    const Case cases[] = {
        // Quoted and block scalars stay strings whatever they look like.
        {R"("443")", "443"},
        {R"("true")", "true"},
        {R"("")", ""},
        {R"("null")", "null"},
        {R"("  lead")", "  lead"},
        {R"("#c")", "#c"},
        {"'1.5'", "1.5"},
        {"|-\n  443", "443"},
        {">\n  true", "true\n"},
        // Typed plain scalars.
        {"443", std::int64_t{443}},
        {"-17", std::int64_t{-17}},
        {"+12", std::int64_t{12}},
        {"0123", std::int64_t{123}},
        {"0x1F", std::int64_t{31}},
        {"0o17", std::int64_t{15}},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        {"1.5", 1.5},
        {"1.", 1.0},
        {".5", 0.5},
        {"-1e3", -1000.0},
        {"-.inf", -kInf},
        {".Inf", kInf},
        {".NaN", std::numeric_limits<double>::quiet_NaN()},
        {"true", true},
        {"FALSE", false},
        {"~", nullptr},
        {"Null", nullptr},
        {"", nullptr},
        // YAML 1.1 words, near misses and values no number type holds exactly.
        {"yes", "yes"},
        {"on", "on"},
        {"1:30", "1:30"},
        {"tRue", "tRue"},
        {"0x", "0x"},
        {"0o8", "0o8"},
        {"1_000", "1_000"},
        {"1.2.3", "1.2.3"},
        {"-0x10", "-0x10"},
        {"18446744073709551616", "18446744073709551616"},
        {"-9223372036854775809", "-9223372036854775809"},
        {"1e999", "1e999"},
        // Tags: !!str and "!" force a string, others keep the value as read.
        {"!!str 12", "12"},
        {"! true", "true"},
        {"!!int \"5\"", "5"},
        {"!custom 5", std::int64_t{5}},
    };
    for (const auto& c : cases) {
        // An empty value leaves "v: " with nothing after it, which must give null rather than drop
        // the key; at() throws if the key is absent.
        const Json actual = parseYaml("v: " + c.value + "\n").at("v");
        EXPECT_TRUE(sameTyped(actual, c.expected)) << "v: " << c.value << " gave " << actual.dump();
    }
}

TEST(YamlParse, DocumentsKeysAndMerges)
{
    struct Case {
        const char* name;
        std::string yaml;
        std::string expectedJson;
    };
    // p and q share the keys a and b with different values, and c is in q alone, so a merged
    // result shows which map supplied each entry.
    const std::string anchors = "p: &p {a: 1, b: 1}\nq: &q {a: 2, b: 2, c: 2}\n";
    // Expected text is compared with dump(), so key order counts. Merged keys take the place where
    // << stands: with b: 3 first and <<: *p second the result is b, a, and the explicit b keeps 3
    // although p holds 1.
    const Case cases[] = {
        {"empty stream", "", "null"},
        {"empty document", "---\n", "null"},
        {"comment only", "# nothing\n", "null"},
        {"root scalar", "--- 42\n", "42"},
        {"non-string keys take their text form", "{1: a, 0x10: b, true: c, ~: d, 1.50: e}",
         R"({"1":"a","16":"b","true":"c","null":"d","1.5":"e"})"},
        {"alias copies the anchored node", "a: &x [1, {k: v}]\nb: *x\n", R"({"a":[1,{"k":"v"}],"b":[1,{"k":"v"}]})"},
        {"anchored scalar reused as key", "a: &k name\nb: {*k : 1}\n", R"({"a":"name","b":{"name":1}})"},
        {"merge before explicit keys", anchors + "x:\n  <<: *p\n  b: 3\n  d: 4\n", R"({"a":1,"b":3,"d":4})"},
        {"merge after explicit keys", anchors + "x:\n  b: 3\n  <<: *p\n", R"({"b":3,"a":1})"},
        {"merge list: the earlier map wins", anchors + "x:\n  <<: [*p, *q]\n  c: 3\n", R"({"a":1,"b":1,"c":3})"},
        {"two merge keys act as one list", anchors + "x:\n  <<: *q\n  <<: *p\n", R"({"a":2,"b":2,"c":2})"},
        {"inline merge map", "x: {<<: {a: 1, b: 1}, b: 2}\n", R"({"a":1,"b":2})"},
        {"quoted << is an ordinary key", "x: {\"<<\": {a: 1}}\n", R"({"<<":{"a":1}})"},
    };
    for (const auto& c : cases) {
        const Json doc = parseYaml(c.yaml);
        // The merge cases put their result under x beside the anchors p and q, so only x is
        // compared when it exists; the other cases compare the whole document.
        const Json actual = doc.is_object() && doc.contains("x") ? doc.at("x") : doc;
        EXPECT_EQ(actual.dump(), c.expectedJson) << c.name;
    }
}

TEST(YamlParse, RejectsBadInputWithPositionButNeverTheText)
{
    struct Case {
        const char* name;
        std::string yaml;
        // Both positions start at 1, and the column counts characters, not bytes. In the 名前 case
        // the two wide characters, the colon, the space and s3cret make ten, so the bad byte is at
        // column 11; counting bytes would give 15.
        int line;
        int column;
    };
    // Input that stops inside a flow collection is reported where the text ends, at 2:1 after the
    // final line break. The NUL case passes its length of 15 because a string built from the bare
    // literal would stop at the NUL and lose the part under test.
    const Case cases[] = {
        {"unclosed quote at the end", "user: admin\npassword: \"s3cret", 2, 12},
        {"unclosed flow sequence", "list: [s3cret, b\n", 2, 1},
        {"unclosed flow mapping", "map: {a: s3cret\n", 2, 1},
        {"duplicate key", "password: s3cret\nport: 1\npassword: x\n", 3, 1},
        {"duplicate key by text form", "1: s3cret\n0x1: b\n", 2, 1},
        {"explicit key twice after a merge", "b: &b {a: 1}\nx:\n  <<: *b\n  a: s3cret\n  a: 3\n", 5, 3},
        {"several documents", "a: s3cret\n---\nb: 2\n", 2, 1},
        {"invalid UTF-8", "a: ok\nb: s3cret\xff\n", 2, 10},
        {"NUL byte, which would end the input early", std::string("a: s3cret\0b: 2\n", 15), 1, 10},
        {"control character", "a: s3cret\x1b\n", 1, 10},
        {"invalid UTF-8 after wide characters", "名前: s3cret\xe5\n", 1, 11},
        {"bad escape", "p: \"s3cret\\q\"\n", 1, 11},
        {"unknown alias", "a: *s3cret\n", 1, 4},
        {"collection as key", "? [s3cret]\n: v\n", 1, 3},
        {"merge of a scalar", "x:\n  <<: s3cret\n", 2, 3},
    };
    for (const auto& c : cases) {
        try {
            parseYaml(c.yaml);
            // Reached only when no exception was thrown. An exception of another type is not
            // caught below and fails the test as well.
            ADD_FAILURE() << "accepted: " << c.name;
        } catch (const YamlError& e) {
            EXPECT_EQ(e.line(), c.line) << c.name;
            EXPECT_EQ(e.column(), c.column) << c.name;
            const std::string message = e.what();
            EXPECT_NE(message.find("line " + std::to_string(c.line) + ", column " + std::to_string(c.column)),
                      std::string::npos)
                << c.name << ": " << message;
            // The marker s3cret stands in every input above, often right at the fault, so finding
            // it in a message means the parser quoted its input.
            EXPECT_EQ(message.find("s3cret"), std::string::npos) << c.name << ": " << message;
        }
    }
}

TEST(YamlParse, AliasBombsRecursionAndDeepNestingFailFast)
{
    // Each level lists the one before it ten times. a holds 10 scalars, b stands for 100, and j,
    // the tenth level, for 10 to the power of 10, from a text of only a few hundred bytes.
    std::string bomb = "a: &a [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    for (char level = 'b'; level <= 'j'; ++level) {
        bomb += std::string(1, level) + ": &" + level + " [";
        for (int i = 0; i < 10; ++i)
            bomb += std::string(i ? ", *" : "*") + static_cast<char>(level - 1);
        bomb += "]\n";
    }
    // One hundred thousand open brackets: a parser that recursed once per bracket without a cap
    // could exhaust the stack instead of throwing.
    const std::string tooDeep = std::string(100000, '[') + std::string(100000, ']');
    // These pointers look into bomb and tooDeep, so both strings have to stay alive and unchanged
    // until the loop is done.
    const char* rejected[] = {
        bomb.c_str(),
        "a: &a [*a]\n",
        "a: &a {k: [1, *a]}\n",
        "a: &a {<<: *a}\n",
        tooDeep.c_str(),
    };
    // The label is cut to 40 characters because tooDeep alone is 200,000 long.
    for (const char* yaml : rejected)
        EXPECT_THROW(parseYaml(yaml), YamlError) << std::string(yaml).substr(0, 40);

    const std::string shared = "a: &a [1, 2, 3]\nb: [*a, *a, *a]\n";
    EXPECT_NO_THROW(parseYaml(shared));
    // Three aliases of a three-item list copy nine scalars, more than a budget of 8, while the
    // default budget accepts the same text.
    EXPECT_THROW(parseYaml(shared, {.aliasBudget = 8}), YamlError);

    // The cap is the JSON one: the tree is dumped and read back as JSON.
    const std::string deep = std::string(maxJsonDepth, '[') + std::string(maxJsonDepth, ']');
    EXPECT_NO_THROW(parseYaml(deep));
    // One bracket more than the cap is refused, and the next line refuses the unchanged text once
    // the cap is lowered by one, so the limit is exact from both sides.
    EXPECT_THROW(parseYaml("[" + deep + "]"), YamlError);
    EXPECT_THROW(parseYaml(deep, {.maxDepth = maxJsonDepth - 1}), YamlError);
}

// An alias copies its anchor's whole depth to where it stands, so a few
// anchors each within the cap could nest a tree far past it.
TEST(YamlParse, AliasedCopiesCountTowardsTheDepthCap)
{
    // Wraps inner in n opening and n closing pieces: levels(2, "[", "1", "]") gives [[1]].
    const auto levels = [](int n, const std::string& open, const std::string& inner, const std::string& close) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += open;
        text += inner;
        for (int i = 0; i < n; ++i)
            text += close;
        return text;
    };
    // The root map is one level, the anchor 64 more.
    const std::string anchor = "a: &a " + levels(64, "[", "1", "]") + "\n";
    const std::string mergeSource = "m: &m {k: " + levels(62, "[", "1", "]") + "}\n";  // 63 levels below the root
    struct Case {
        std::string yaml;
        bool accepted;
    };
    // With the root as one level, 63 brackets around *a make 1 + 63 + 64 = 128 levels and pass,
    // while 64 brackets make 129 and fail. In the chained case b reaches 97 and is fine alone, but
    // c adds 32 around b's 96 and gets to 129. For merges the count is 1 + 64 + 1 for the merging
    // map + 62 = 128; the list in <<: [*m] adds no level, so its limits are the same.
    const Case cases[] = {
        {anchor + "b: " + levels(63, "[", "*a", "]") + "\n", true},
        {anchor + "b: " + levels(64, "[", "*a", "]") + "\n", false},
        {anchor + "b: " + levels(63, "{x: ", "*a", "}") + "\n", true},
        {anchor + "b: &b " + levels(32, "[", "*a", "]") + "\nc: " + levels(32, "[", "*b", "]") + "\n", false},
        // Merged entries sit inside the map that merges them.
        {mergeSource + "c: " + levels(64, "{x: ", "{<<: *m}", "}") + "\n", true},
        {mergeSource + "c: " + levels(65, "{x: ", "{<<: *m}", "}") + "\n", false},
        {mergeSource + "c: " + levels(64, "{x: ", "{<<: [*m]}", "}") + "\n", true},
        {mergeSource + "c: " + levels(65, "{x: ", "{<<: [*m]}", "}") + "\n", false},
    };
    for (const auto& c : cases) {
        if (!c.accepted) {
            EXPECT_THROW(parseYaml(c.yaml), YamlError) << c.yaml;
            continue;
        }
        Json tree;
        // ASSERT rather than EXPECT, since the depth checks below mean nothing on a tree that was
        // not filled.
        ASSERT_NO_THROW(tree = parseYaml(c.yaml)) << c.yaml;
        // Exactly at the cap: the counting is neither short nor long.
        EXPECT_FALSE(jsonDeeperThan(tree)) << c.yaml;
        EXPECT_TRUE(jsonDeeperThan(tree, maxJsonDepth - 1)) << c.yaml;
    }
}

// Past a handful of keys lookups go through a hash index; duplicates and
// merges must still be found there.
TEST(YamlParse, LargeMapsKeepOrderAndFindDuplicates)
{
    // The text ends inside big, so whatever a test appends with two spaces of indent becomes
    // another entry of that map.
    std::string yaml = "base: &b {k5: merged, extra: merged}\nbig:\n";
    for (int i = 0; i < 2000; ++i)
        yaml += "  k" + std::to_string(i) + ": " + std::to_string(i) + "\n";
    // The merge comes after 2000 explicit keys: k5 is already there and keeps 5, and only extra is
    // added, as the last entry, which gives 2001.
    const Json merged = parseYaml(yaml + "  <<: *b\n").at("big");
    ASSERT_EQ(merged.size(), 2001u);
    EXPECT_EQ(merged.at("k5"), 5);
    EXPECT_EQ(merged.items().begin().key(), "k0");
    EXPECT_EQ((--merged.end()).key(), "extra");

    try {
        parseYaml(yaml + "  k1234: again\n");
        ADD_FAILURE() << "duplicate accepted";
    } catch (const YamlError& e) {
        EXPECT_EQ(e.line(), 2003);
        EXPECT_EQ(e.column(), 3);
    }
}

// Pieces handed out as the text grows join to the whole text, and a held
// sequence is written as the list it stands for, wherever it sits.
TEST(YamlEmit, PiecesAndHeldSequencesWriteTheSameText)
{
    const Json list = Json::parse(R"([{"a": 1, "b": [1, {"c": "d"}]}, "x", [], {}, [[1]], null])");
    // The list appears as a direct map value, in a nested map and as an item of another sequence,
    // because each place has its own indentation and dash layout.
    const Json tree = {{"k", 1}, {"list", list}, {"m", {{"inner", list}}}, {"top", Json::array({list})}};
    Json held = tree;
    // A binary value marks the place of a held sequence. The three differ in content, but the
    // callback below ignores that and supplies the same list for each.
    held["list"] = Json::binary({1});
    held["m"]["inner"] = Json::binary({2});
    held["top"][0] = Json::binary({3});
    YamlEmitOptions options;
    // The emitter passes in the held value and a function to call once per entry, in order, so the
    // whole list need not be part of the tree.
    options.heldSequence = [&list](const Json&, const std::function<void(const Json&)>& item) {
        for (const Json& entry : list)
            item(entry);
    };
    std::vector<std::string> pieces;
    options.sink = [&pieces](std::string_view piece) { pieces.emplace_back(piece); };
    // A tiny piece size forces several pieces out of this short text; one single piece would also
    // join correctly and prove little.
    options.pieceBytes = 5;
    // With a sink set the text goes there alone and the returned string is empty.
    EXPECT_EQ(emitYaml(held, options), "");
    std::string joined;
    for (const std::string& piece : pieces)
        joined += piece;
    EXPECT_EQ(joined, emitYaml(tree));
    EXPECT_GT(pieces.size(), 3u);
    // Without a heldSequence callback a binary value has no YAML form here, so it is refused
    // instead of being written as something else.
    EXPECT_THROW(emitYaml(held), std::invalid_argument);
}

TEST(YamlEmit, WritesBlockLayout)
{
    struct Case {
        Json value;
        std::string yaml;
    };
    // nlohmann reads a braced list as an object when each item is a pair starting with a string,
    // and as an array otherwise; Json::array and Json::object state the choice outright. Floats
    // keep a decimal point, as in 1.0e+20, so that they read back as floats. Keys such as yes, n
    // and On are quoted because YAML 1.1 readers take them for booleans. The literal "a\xff" "b"
    // is split because the hex escape would otherwise swallow the b.
    const Case cases[] = {
        {Json::object(), "{}\n"},
        {Json::array(), "[]\n"},
        {"x", "\"x\"\n"},
        {{{"port", 443}, {"ratio", 1.0}, {"udp", true}, {"none", nullptr}, {"m", Json::object()}, {"l", Json::array()}},
         "port: 443\nratio: 1.0\nudp: true\nnone: null\nm: {}\nl: []\n"},
        {{{"proxies", {{{"name", "a"}, {"port", 1}}, {{"name", "b"}}}}},
         "proxies:\n  - name: \"a\"\n    port: 1\n  - name: \"b\"\n"},
        {{{"a", {{"b", {{"c", {1}}}}}}}, "a:\n  b:\n    c:\n      - 1\n"},
        {Json::array({Json::array({1, 2}), Json::array({Json::object({{"k", 3}, {"j", 4}})})}),
         "- - 1\n  - 2\n- - k: 3\n    j: 4\n"},
        {{{"yes", 1}, {"n", 2}, {"On", 3}, {"<<", 4}, {"", 5}, {"a b", 6}, {"1", 7}, {"mixed-port", 8}},
         "\"yes\": 1\n\"n\": 2\n\"On\": 3\n\"<<\": 4\n\"\": 5\n\"a b\": 6\n\"1\": 7\nmixed-port: 8\n"},
        {{1e20, -0.0, 0.1, 123456789012345678.0, kInf, -kInf, std::numeric_limits<double>::quiet_NaN()},
         "- 1.0e+20\n- -0.0\n- 0.1\n- 123456789012345680.0\n- .inf\n- -.inf\n- .nan\n"},
        {{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max()},
         "- -9223372036854775808\n- 18446744073709551615\n"},
        {{"q\"b\\", "\x01\t\n\x7f", "\u0085\u2028\ufeff", "é🙂名", "a\xff" "b"},
         "- \"q\\\"b\\\\\"\n- \"\\x01\\t\\n\\x7F\"\n- \"\\N\\L\\uFEFF\"\n- \"é🙂名\"\n- \"a\uFFFDb\"\n"},
    };
    // dump() throws on invalid UTF-8 by default, and one case holds a lone 0xff byte, so the label
    // asks for replacement characters.
    for (const auto& c : cases)
        EXPECT_EQ(emitYaml(c.value), c.yaml) << c.value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// Shared by both round-trip tests. It has no NaN or infinity, since one of them reads the tree
// back as JSON, which cannot write those.
Json profileLikeTree()
{
    // Each string would change meaning, break the syntax or lose characters if written plainly in
    // the wrong place. The same set is used as values under strings and as keys under keys,
    // because the two are written by different rules.
    const Json tricky = {"🇭🇰 香港 01", "名前", "\x01\x1f\x7f", "tab\there", "crlf\r\n", "\u0085\u2028\u2029\ufeff",
                         "quote\"back\\slash", "  lead", "trail ", "#c", "", "yes", "null", "443", "1:30", "- dash",
                         "key: value", "{flow}", "*alias", "&anchor", "!tag", "%percent", "@at", "`tick", "'single'"};
    Json proxies = Json::array();
    for (int i = 0; i < 3; ++i)
        proxies.push_back({{"name", "节点 " + std::to_string(i) + " 🚀"},
                           {"type", "ss"},
                           {"server", "node" + std::to_string(i) + ".example.com"},
                           {"port", 8000 + i},
                           {"cipher", "aes-256-gcm"},
                           {"password", "p\"w\\" + std::to_string(i)},
                           {"udp", i % 2 == 0},
                           {"plugin-opts", {{"mode", "websocket"}, {"headers", Json::object()}}}});
    Json keys = Json::object();
    for (const auto& key : tricky)
        keys[key.get<std::string>()] = key;
    return {{"mixed-port", 7890},
            {"allow-lan", false},
            {"ratio", 1.0},
            {"numbers", {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max(), 0.1,
                         1e300, 5e-324, -0.0, 2.5e-7}},
            {"dns", {{"enable", true}, {"nameserver", {"223.5.5.5", "tls://dns.example"}}, {"fallback", nullptr}}},
            {"proxies", proxies},
            {"proxy-groups", {{{"name", "选择"}, {"type", "select"}, {"proxies", {"节点 0 🚀", "DIRECT"}}}}},
            {"rules", {"DOMAIN-SUFFIX,example.com,选择", "MATCH,DIRECT"}},
            {"strings", tricky},
            {"keys", keys},
            {"nested", {Json::array({1, Json::array({2, Json::object()})}), Json::array()}}};
}

} // namespace

TEST(YamlEmit, RoundTripsThroughParse)
{
    const Json tree = profileLikeTree();
    const std::string yaml = emitYaml(tree);
    // Wrapping the text in a Json string and dumping it serves as a UTF-8 check: dump() throws on
    // an invalid sequence.
    EXPECT_NO_THROW((void)Json(yaml).dump()) << "output is not valid UTF-8";
    const Json back = parseYaml(yaml);
    EXPECT_TRUE(sameTyped(back, tree)) << yaml;
}

TEST(YamlEmit, LibraryToolReadsOutputToTheSameTree)
{
    // An independent reader catches mistakes that the emitter and parseYaml might share. Without
    // it on the PATH the test is skipped, not failed.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("fy-tool"));
    if (tool.isEmpty())
        GTEST_SKIP() << "fy-tool is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Json tree = profileLikeTree();
    const QString path = dir.filePath(QStringLiteral("profile.yaml"));
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // tool opens it.
    std::ofstream(path.toStdString(), std::ios::binary) << emitYaml(tree);

    QProcess process;
    process.start(tool, {QStringLiteral("--mode"), QStringLiteral("json"), path});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const Json back = Json::parse(process.readAllStandardOutput().toStdString());
    // The JSON reader returns port 8000 as unsigned while the tree holds it signed, hence the
    // relaxed comparison.
    EXPECT_TRUE(sameTyped(back, tree, false)) << back.dump(2);
}
