/*
 * Checks the JSON reader and writer in both directions: text into typed records, text into loose
 * nodes, and records back into text. A record lists its members in a jsonFields overload, and that
 * single list serves both reading and writing. Comparing whole records with the defaulted
 * operator== means a field that was wrongly changed fails a test just as one wrongly left alone
 * does. Missing or unfitting members end in defaults, while malformed text or a top level that is
 * not an object ends in an error string.
 */
#include "engine/json/json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using engine::json::Kind;
using engine::json::Node;
using engine::json::parse;
using engine::json::parseRecord;
using engine::json::writeRecord;

// Shapes like the Tambola server's ticket answer: an envelope, nested records, lists of records.
struct Cell {
    // The tests fill cells by position, so member order matters: {10, "0", "27", 1} sets id, row,
    // value and is_marked.
    std::int32_t id = 0;
    std::string row;
    std::string value;
    std::int32_t is_marked = 0;
    bool operator==(const Cell&) const = default;
};
struct Ticket {
    std::int32_t id = 0;
    std::vector<Cell> ticket_numbers;
    bool operator==(const Ticket&) const = default;
};
struct Content {
    std::vector<Ticket> tickets;
    std::int32_t game_id = 0;
    double published_time = 0;
    bool operator==(const Content&) const = default;
};
struct Envelope {
    std::int32_t code = 0;
    std::string status;
    std::string message;
    Content data;
    std::string picture = "1";  // a non-zero default must survive a missing member
    bool operator==(const Envelope&) const = default;
};

// Each overload must stay in its record's namespace, because a template from the header can find
// it only through the argument's type. Members that no overload names, such as "col" in the test
// text, are skipped.
void jsonFields(engine::json::Fields& f, Cell& r) {
    f("id", r.id);
    f("row", r.row);
    f("value", r.value);
    f("is_marked", r.is_marked);
}
void jsonFields(engine::json::Fields& f, Ticket& r) {
    f("id", r.id);
    f("ticket_numbers", r.ticket_numbers);
}
void jsonFields(engine::json::Fields& f, Content& r) {
    // The order of these calls is the order of the written text: tickets, game_id, published_time.
    f("tickets", r.tickets);
    f("game_id", r.game_id);
    f("published_time", r.published_time);
}
void jsonFields(engine::json::Fields& f, Envelope& r) {
    f("code", r.code);
    f("status", r.status);
    f("message", r.message);
    f("data", r.data);
    f("picture", r.picture);
}

// An enum travels as its number, so 2 reads as auto_. The underscore is there because auto is a
// keyword.
enum class Mode : std::int32_t { off = 0, on = 1, auto_ = 2 };

// One field of every kind the reader knows.
struct Scalars {
    // The defaults are zero, off or empty, so {} as an expected value below means that the member
    // was turned down.
    bool flag = false;
    std::int32_t count = 0;
    std::uint32_t uid = 0;
    std::int64_t big = 0;
    float ratio = 0;
    double time = 0;
    std::string name;
    Mode mode = Mode::off;
    std::vector<std::int32_t> numbers;
    std::vector<std::string> words;
    Cell cell;
    bool operator==(const Scalars&) const = default;
};
void jsonFields(engine::json::Fields& f, Scalars& r) {
    f("flag", r.flag);
    f("count", r.count);
    f("uid", r.uid);
    f("big", r.big);
    f("ratio", r.ratio);
    f("time", r.time);
    f("name", r.name);
    f("mode", r.mode);
    f("numbers", r.numbers);
    f("words", r.words);
    f("cell", r.cell);
}

TEST(json, MissingMembersReadAsDefaults) {
    auto parsed = parseRecord<Envelope>(R"({"status":"success"})");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    Envelope expected;
    expected.status = "success";
    EXPECT_EQ(parsed.value, expected);
    EXPECT_EQ(parsed.value.picture, "1");

    // An empty object everywhere, and names that differ only in case, are just as missing.
    auto empty = parseRecord<Envelope>(R"({"Status":"x","data":{"tickets":[{}]}})");
    // "Status" does not match "status", so the field stays empty, yet the text still parses
    // without an error.
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.value.status, "");
    // The bare {} in the list still counts as one ticket, filled with defaults.
    ASSERT_EQ(empty.value.data.tickets.size(), 1u);
    EXPECT_EQ(empty.value.data.tickets[0], Ticket{});
}

TEST(json, NestedArraysOfRecordsKeepTheirOrder) {
    auto parsed = parseRecord<Envelope>(R"({
        "code": 200, "status": "success", "extra": {"ignored": [1, 2]},
        "data": {
            "game_id": 7, "published_time": 1700000000.5, "events": [],
            "tickets": [
                {"id": 1, "ticket_numbers": [
                    {"id": 10, "row": "0", "col": "3", "value": "27", "is_marked": 1},
                    {"id": 11, "row": "2", "col": "8", "value": "90"}]},
                {"id": 2, "ticket_numbers": []}
            ]
        }
    })");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const Content& data = parsed.value.data;
    EXPECT_EQ(parsed.value.code, 200);
    EXPECT_EQ(data.game_id, 7);
    // Needs a double: near 1.7e9 neighbouring floats are 128 apart, so the half second would be
    // lost in a float.
    EXPECT_DOUBLE_EQ(data.published_time, 1700000000.5);
    ASSERT_EQ(data.tickets.size(), 2u);
    // The second cell has no is_marked member and gets 0.
    EXPECT_EQ(data.tickets[0].ticket_numbers,
              (std::vector<Cell>{{10, "0", "27", 1}, {11, "2", "90", 0}}));
    EXPECT_EQ(data.tickets[1], (Ticket{2, {}}));
}

// A member of a kind its field cannot hold reads as the field's default, and never throws.
TEST(json, WrongKindsReadAsDefault) {
    // Starts from a default Scalars and sets the one field a case expects, so the comparison also
    // proves that the other fields were left alone.
    auto with = [](auto change) {
        Scalars s;
        change(s);
        return s;
    };
    // The numbers sit on the edges of their types. 12.0 is whole and fits an integer, 12.5 does
    // not; 3000000000 is above the int32 limit of 2147483647; 4294967295 is the largest uint32;
    // 9223372036854775808 is one past the largest int64; 1e300 is beyond a float's range.
    const struct {
        const char* json;
        Scalars expected;
    } cases[] = {
        {R"({"count":"12"})", {}},
        {R"({"count":12.0})", with([](Scalars& s) { s.count = 12; })},
        {R"({"count":12.5})", {}},
        {R"({"count":3000000000})", {}},
        {R"({"count":null})", {}},
        {R"({"uid":-1})", {}},
        {R"({"uid":4294967295})", with([](Scalars& s) { s.uid = 4294967295u; })},
        {R"({"big":-9223372036854775808})", with([](Scalars& s) { s.big = INT64_MIN; })},
        {R"({"big":9223372036854775808})", {}},
        {R"({"big":1e19})", {}},
        {R"({"flag":1})", {}},
        {R"({"flag":true})", with([](Scalars& s) { s.flag = true; })},
        {R"({"ratio":1e300})", {}},
        {R"({"ratio":2})", with([](Scalars& s) { s.ratio = 2; })},
        {R"({"time":5})", with([](Scalars& s) { s.time = 5; })},
        {R"({"time":"5"})", {}},
        {R"({"name":12})", {}},
        {R"({"name":["x"]})", {}},
        {R"({"mode":2})", with([](Scalars& s) { s.mode = Mode::auto_; })},
        {R"({"numbers":{"0":1}})", {}},
        {R"({"numbers":[1,"x",3,null]})", with([](Scalars& s) {
             // An unfitting element keeps its place with a default value, so four elements stay
             // four and later ones do not move up.
             s.numbers = {1, 0, 3, 0};
         })},
        {R"({"words":["a",2,"c"]})", with([](Scalars& s) {
             s.words = {"a", "", "c"};
         })},
        {R"({"cell":[1]})", {}},
        {R"({"cell":"x"})", {}},
    };
    for (const auto& c : cases) {
        auto parsed = parseRecord<Scalars>(c.json);
        // A turned-down member is no error; the parse as a whole still succeeds.
        ASSERT_TRUE(parsed.ok()) << c.json << ": " << parsed.error;
        EXPECT_EQ(parsed.value, c.expected) << c.json;
    }
}

TEST(json, MalformedTextIsAnErrorResult) {
    const std::string cases[] = {
        "",
        "{",
        R"({"a":})",
        "[1,2",
        "nul",
        R"({"a":1} trailing)",
        R"({"a":"unterminated})",
        "{\"a\":\"\xff\"}",                               // not UTF-8
        std::string(1000, '[') + std::string(1000, ']'),  // valid, but nests too deep
    };
    for (const auto& text : cases) {
        auto node = parse(text);
        // The message is cut to 20 characters because the nested case is 2000 characters long.
        EXPECT_FALSE(node.ok()) << text.substr(0, 20);
        // A failed parse leaves a node of kind missing, not null, which is a kind of its own.
        EXPECT_EQ(node.value.kind(), Kind::missing);
        auto record = parseRecord<Envelope>(text);
        EXPECT_FALSE(record.error.empty()) << text.substr(0, 20);
        // The record falls back to its defaults as a whole, including picture = "1".
        EXPECT_EQ(record.value, Envelope{});
    }
    // Position 0 means that the message begins with this phrase; what follows it is left open.
    EXPECT_EQ(parse("{").error.find("parse error"), 0u) << parse("{").error;
    // The text is valid JSON here, but a record needs an object at the top.
    EXPECT_EQ(parseRecord<Envelope>("[1]").error, "expected a JSON object");
    // 200 levels pass and 1000 fail, so the depth limit lies somewhere between.
    EXPECT_TRUE(parse(std::string(200, '[') + std::string(200, ']')).ok());
}

TEST(json, NodesGiveEachMembersPrintedForm) {
    auto root = parse(R"({"s":"12","n":12,"f":1.5,"neg":-3,"b":true,"z":null,"q":"a\"b",
                          "o":{"x":1},"a":[1,"2"]})");
    ASSERT_TRUE(root.ok()) << root.error;
    const Node& r = root.value;
    // The printed form is JSON again, so strings keep their quotes and escapes, while an absent
    // member prints as nothing.
    const std::pair<const char*, const char*> printed[] = {
        {"s", R"("12")"},    {"n", "12"},    {"f", "1.5"},       {"neg", "-3"},
        {"b", "true"},       {"z", "null"},  {"q", R"("a\"b")"}, {"o", R"({"x":1})"},
        {"a", R"([1,"2"])"}, {"absent", ""},
    };
    for (const auto& [key, form] : printed) EXPECT_EQ(r[key].printed(), form) << key;

    EXPECT_EQ(r["s"].text(), "12");
    // text() does not convert: a number gives an empty string, although printed() gives "12".
    EXPECT_EQ(r["n"].text(), "");
    EXPECT_EQ(r["o"]["x"].kind(), Kind::number);
    // Looking up a member of a missing node gives another missing node, so chains need no check at
    // each step.
    EXPECT_EQ(r["absent"]["x"].kind(), Kind::missing);
    EXPECT_EQ(r["z"].kind(), Kind::null);
    // A member holding null is present, unlike an absent one.
    EXPECT_TRUE(r.has("z"));
    EXPECT_FALSE(r.has("absent"));
    EXPECT_EQ(r["a"].size(), 2u);
    EXPECT_EQ(r["a"].element(1).text(), "2");
    EXPECT_EQ(r["a"].element(2).kind(), Kind::missing);
    EXPECT_EQ(r.size(), 9u);
}

TEST(json, NodesOutliveTheParseResult) {
    // Declared outside the block so that it is still there when root is destroyed; the node has to
    // keep its data alive by itself.
    engine::json::Node member;
    {
        auto root = parse(R"({"data":[{"que":"Who?","lvl":1}]})");
        member = root.value["data"].element(0);
    }
    EXPECT_EQ(member["que"].text(), "Who?");
    // The object has none of Cell's members, so reading it gives a default Cell.
    EXPECT_EQ(engine::json::readRecord<Cell>(member), Cell{});
}

TEST(json, RecordsWriteInDeclarationOrderAndReadBack) {
    Envelope envelope;
    envelope.code = 1;
    envelope.status = "success";
    envelope.data.game_id = 3;
    envelope.data.tickets = {{5, {{1, "0", "9", 1}}}};
    // Empty and default members are written too, and the double zero keeps its fraction as 0.0.
    EXPECT_EQ(writeRecord(envelope),
              R"({"code":1,"status":"success","message":"","data":{"tickets":[{"id":5,)"
              R"("ticket_numbers":[{"id":1,"row":"0","value":"9","is_marked":1}]}],"game_id":3,)"
              R"("published_time":0.0},"picture":"1"})");
    // The indented layout differs in whitespace alone and must read back to an equal record.
    auto back = parseRecord<Envelope>(writeRecord(envelope, engine::json::Layout::indented));
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.value, envelope);

    Scalars scalars;
    scalars.ratio = 0.1f;
    scalars.mode = Mode::on;
    scalars.numbers = {-1, 2};
    scalars.name = "bad \xff byte";  // written with a replacement character, not an exception
    std::string text = writeRecord(scalars);
    // The comma is part of the search, so extra digits such as 0.10000000149 would fail.
    EXPECT_NE(text.find(R"("ratio":0.1,)"), std::string::npos) << text;
    auto again = parseRecord<Scalars>(text);
    ASSERT_TRUE(again.ok()) << again.error;
    // Fields are compared one by one because name comes back changed.
    EXPECT_EQ(again.value.ratio, 0.1f);
    EXPECT_EQ(again.value.mode, Mode::on);
    EXPECT_EQ(again.value.numbers, scalars.numbers);
    // These three bytes are U+FFFD in UTF-8, standing in place of the single bad byte.
    EXPECT_EQ(again.value.name, "bad \xEF\xBF\xBD byte");
}

}  // namespace
