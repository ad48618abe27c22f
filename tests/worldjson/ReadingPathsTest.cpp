// The two reading paths: StringToWorld and FileToWorld parse with simdjson where the text can be
// read as jsoncpp's Json::Reader reads it, and through jsoncpp's tree otherwise; either way the
// world, the messages and the result are the tree's. Each text below is read both ways (and
// from a file) and must give the same outcome; the texts are those where a plain JSON parser
// and jsoncpp's reader part ways: comments, duplicate keys, nesting, numbers, strings.
// The reader's conversions of numbers are checked against jsoncpp's own.

#include "ReaderSupport.h"
#include "WorldJsonReading.h"
#include "WorldJsonSerializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

/// What a read gives: whether it built a world, every message, and the world's text in both
/// float modes.
struct Outcome
{
    // Stays false when the read gives no world. `hex` and `numeric` are then empty as well, so on
    // a failed read only this flag and `messages` can tell two outcomes apart.
    bool built = false;
    std::string messages;
    std::string hex;
    std::string numeric;
};

// Which of the reading routes `ReadBy` takes. `e_tree` is the reference that the other two are
// measured against.
enum class Path
{
    e_string,
    e_file,
    e_tree,
};

// Reads `text` by one route with a serializer of its own, so nothing carries over between reads,
// and boils the result down to plain strings. Worlds built by different routes can then be
// compared without walking their objects.
Outcome ReadBy(Path path, const std::string& text)
{
    Outcome outcome;
    WorldJsonSerializer serializer(false);
    // Kind and text of each message are joined in the order of arrival, so one string comparison
    // also catches a message that is missing, repeated, out of order or of another kind. The
    // handler stays set while the world is written below, so a message given then would be
    // recorded too.
    serializer.SetMessageHandler(
        [&outcome](const WorldJsonMessage& message)
        { outcome.messages += std::to_string(int(message.kind)) + " " + message.text + "\n"; });
    std::unique_ptr<b2World> world;
    if (path == Path::e_tree)
    {
        // Goes to the tree directly, whatever the text holds, where `StringToWorld` picks the
        // parser itself.
        world.reset(worldjson::StringToWorldThroughTree(serializer, text));
    }
    else if (path == Path::e_string)
    {
        world.reset(serializer.StringToWorld(text));
    }
    else
    {
        std::string file;
        world.reset(reader_support::WorldFromFile(serializer, text, &file));
        // The file's name is in a failure's headline; the string's is not.
        const std::string named = "Failed to parse " + file;
        // Puts the string route's wording in place of the file's name, since the name would
        // otherwise make every failed file read differ from the tree's. Each pass replaces one
        // occurrence and searches again from the start, until none is left.
        for (size_t at = outcome.messages.find(named); at != std::string::npos;
             at = outcome.messages.find(named))
        {
            outcome.messages.replace(at, named.size(), "Failed to parse string");
        }
    }
    outcome.built = world != nullptr;
    if (world)
    {
        // The serializer was made with numeric floats off, so this first text is the hex one. The
        // switch to numeric floats has to come between the two writes, or both texts would be in
        // the same mode.
        outcome.hex = serializer.WorldToString(world.get());
        serializer.m_numericFloats = true;
        outcome.numeric = serializer.WorldToString(world.get());
    }
    return outcome;
}

// Takes the tree's outcome as the expected one and holds the string and file routes to it. No
// caller has to say whether a text is valid or what it means, but a text that fails alike on all
// routes passes too. Tests that need a certain result must assert it themselves.
void ExpectSameOutcome(const std::string& text)
{
    const Outcome tree = ReadBy(Path::e_tree, text);
    for (const Path path : {Path::e_string, Path::e_file})
    {
        const Outcome read = ReadBy(path, text);
        const char* name = path == Path::e_string ? "StringToWorld" : "FileToWorld";
        // These checks don't stop at the first failure, so one run shows every part of the outcome
        // that differs, with the route and the text.
        EXPECT_EQ(read.built, tree.built) << name << " on " << text;
        EXPECT_EQ(read.messages, tree.messages) << name << " on " << text;
        EXPECT_EQ(read.hex, tree.hex) << name << " on " << text;
        EXPECT_EQ(read.numeric, tree.numeric) << name << " on " << text;
    }
}

// Wraps `inner` in `depth` pairs of `open` and `close`, as the value of one member. Depth 2 with
// "[", "1" and "]" gives {"allowSleep": [[1]]}. The outer object is a level of its own, so the
// document is nested one deeper than `depth`, and one more again if `inner` is itself an object or
// array.
std::string Nested(int depth, const std::string& open, const std::string& inner,
                   const std::string& close)
{
    std::string text = "{\"allowSleep\": ";
    for (int i = 0; i < depth; ++i)
    {
        text += open;
    }
    text += inner;
    for (int i = 0; i < depth; ++i)
    {
        text += close;
    }
    return text + "}";
}

TEST(ReadingPaths, CommentsWhereJsoncppTakesThemAndWhereItDoesNot)
{
    // Besides the places a comment can stand, the texts vary what ends it (\n, \r\n, a lone \r, or
    // the end of the text) and put // inside strings. An escaped quote leaves the string open
    // while a doubled backslash before the quote closes it, so finding a comment's start depends
    // on following the escapes.
    const char* const texts[] = {
        "{\"autoClearForces\": true // after a value\n}",
        "{\"autoClearForces\": true, // after a comma\n \"warmStarting\": true}",
        "{\"autoClearForces\": // after a colon\n true}",
        "{ // after a brace\n \"autoClearForces\": true}",
        "// before the document\n{\"autoClearForces\": true}",
        "{\"autoClearForces\": true} // after the document",
        "{\"autoClearForces\": true} // after the document\n and text",
        "{\"autoClearForces\" // between a key and its colon\n : true}",
        "{\"body\": [ // in an empty array\n ]}",
        "{\"body\": [ // before an element\n {\"type\": 2}]}",
        "{\"body\": [{\"type\": 2} // after an element\n ]}",
        "{\"body\": [{\"type\": 2 //dynamic\n}, {\"type\": 1 //kinematic\r\n}]}",
        "{\"autoClearForces\": true // ended by a lone carriage return\r, \"warmStarting\": true}",
        "{\"autoClearForces\": true // ended here\r, \"warmStarting\": true // not here\n}",
        "{\"autoClearForces\": true // \"quotes\", /* and a \\ */ in a comment\n}",
        "{\"body\": [{\"name\": \"a // not a comment\", \"type\": 2}]}",
        "{\"body\": [{\"name\": \"an escaped \\\" quote // still a string\", \"type\": 2}]}",
        "{\"body\": [{\"name\": \"ends in a backslash\\\\\" // a comment\n, \"type\": 2}]}",
        "{\"body\": [{\"name\": \"a \\/ slash\"}]}",
        "{\"autoClearForces\": true /* a block comment */}",
        "{\"autoClearForces\": true / 2}",
        "{\"body\": [{\"name\": \"x\" // after a string value\n}]}",
        "{\"autoClearForces\": true //",
    };
    for (const char* text : texts)
    {
        ExpectSameOutcome(text);
    }
    // A comment's bytes are not the text's: any of them is taken.
    ExpectSameOutcome(std::string("{\"autoClearForces\": true // \xff\x01\0 bytes\n}", 37));
}

TEST(ReadingPaths, DuplicateKeysLastWinsInJsoncppsOrder)
{
    // Json::Value keeps an object's members sorted by key, so the tree meets "x" before "y" even
    // where the text has "y" first, and messages have to come in that order. A wrong value that a
    // later duplicate replaces must leave no trace, and the reverse case must be reported as the
    // tree reports it.
    const char* const texts[] = {
        "{\"allowSleep\": true, \"allowSleep\": false}",
        "{\"gravity\": {\"x\": 1, \"x\": 2, \"y\": 3}}",
        "{\"gravity\": {\"y\": 1, \"x\": 2}}",
        "{\"gravity\": {\"x\": \"wrong\", \"x\": 1}}",
        "{\"gravity\": {\"x\": 1, \"x\": \"wrong\"}}",
        "{\"zz\": 1, \"body\": [{\"type\": 2, \"type\": 0, \"b\": 1, \"a\": 2, \"\": 3, "
        "\"a\\u0000\": 4}]}",
        "{\"body\": [{\"type\": 2}], \"body\": [{\"type\": 1}, {\"type\": 1}]}",
        "{\"body\": [{\"type\": 2, \"fixture\": [{\"circle\": {\"radius\": 1}, \"circle\": "
        "{\"radius\": "
        "2}}]}]}",
        "{\"body\": [{\"type\": 2}, {\"type\": 2}, {\"type\": 2}], \"joint\": [{\"type\": "
        "\"revolute\","
        " \"bodyA\": 0, \"bodyB\": 1}, {\"type\": \"revolute\", \"bodyA\": 1, \"bodyB\": 2}, "
        "{\"type\":"
        " \"gear\", \"type\": \"weld\", \"bodyA\": 0, \"bodyB\": 2, \"joint1\": 0, \"joint2\": "
        "1}]}",
    };
    for (const char* text : texts)
    {
        ExpectSameOutcome(text);
    }
    // More members than an entry's table holds in place, with duplicates among them.
    std::string many = "{";
    // 60 members over 35 names: k0 to k24 come twice, k25 to k34 once. For k0 the values are 0 and
    // then 35, so the later one counts.
    for (int i = 0; i < 60; ++i)
    {
        many += (i > 0 ? ", \"k" : "\"k") + std::to_string(i % 35) + "\": " + std::to_string(i);
    }
    ExpectSameOutcome(many + ", \"allowSleep\": true}");
}

TEST(ReadingPaths, NestingFailsPastAThousandLevelsOnBothPaths)
{
    // Counting the outer object, these depths give 999 to 1002 levels around the innermost value,
    // so they lie on both sides of the limit. The {} as inner value adds a level without adding a
    // scalar.
    for (const int depth : {998, 999, 1000, 1001})
    {
        ExpectSameOutcome(Nested(depth, "[", "", "]"));
        ExpectSameOutcome(Nested(depth, "[", "1", "]"));
        ExpectSameOutcome(Nested(depth, "{\"a\": ", "1", "}"));
        ExpectSameOutcome(Nested(depth, "{\"a\": ", "{}", "}"));
    }
    // Agreement alone would also hold if every route refused every depth, so these two pin the
    // result itself: 999 levels around the number are read, 1001 are not.
    EXPECT_TRUE(ReadBy(Path::e_string, Nested(998, "[", "1", "]")).built);
    EXPECT_FALSE(ReadBy(Path::e_string, Nested(1000, "[", "1", "]")).built);
}

TEST(ReadingPaths, NumbersAndStringsAsJsoncppReadsThem)
{
    // Integers on either side of the 32-bit and 64-bit limits, doubles too large or too small,
    // number forms that JSON forbids (01, -.5, 1., +1), broken literals, and strings with escapes,
    // a raw tab or bytes that are not UTF-8.
    const char* const values[] = {
        "0",
        "-0",
        "-0.0",
        "2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "9223372036854775807",
        "9223372036854775808",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775809",
        "123456789012345678901234567890",
        "1e2",
        "1E+2",
        "2.5",
        "-2147483648.5",
        "1e400",
        "1e-400",
        "-1e-400",
        "4.9e-324",
        "1152921573326323713",
        "16777217",
        "01",
        "-.5",
        "1.",
        "+1",
        "true",
        "false",
        "null",
        "\"3F800000\"",
        "\"3F800000x\"",
        "\"\\u0033F800000\"",
        "\"\\ud800\\u0041\"",
        "\"\\udc00\"",
        "\"a\tb\"",
        "\"\xff\"",
        "\"\xc3\xa9\"",
        "tru",
        "truex",
        "[1 2]",
    };
    for (const char* value : values)
    {
        const std::string v = value;
        // Each value is put where an integer, a float, a boolean, a string and an object are
        // expected, because the same value can be fine for one and wrong for another. The second
        // text has a valid type, so that a bad one does not hide how the other members are read.
        ExpectSameOutcome("{\"body\": [{\"type\": " + v + "}]}");
        ExpectSameOutcome("{\"body\": [{\"type\": 2, \"angle\": " + v + ", \"awake\": " + v +
                          ", \"name\": " + v + "}]}");
        ExpectSameOutcome("{\"gravity\": " + v + "}");
        ExpectSameOutcome("{\"gravity\": {\"x\": " + v + "}}");
    }
    // Whole documents instead of member values: empty or blank text, roots that are not objects,
    // text after the end, a trailing comma and a leading byte order mark.
    for (const char* text : {"", " ", "5", "\"text\"", "[]", "null", "{}x", "{\"a\": 1,}",
                             "\xef\xbb\xbf{}", "{\"a\": 1}\n\0"})
    {
        ExpectSameOutcome(text);
    }
}

TEST(ReadingPaths, ArraysLongerThanSimdjsonCountsAreCountedInFull)
{
    // simdjson's DOM stops counting an array's elements at 0xFFFFFF.
    const size_t count = size_t(0xFFFFFF) + 2;
    std::string text =
        "{\"body\": [{\"type\": 2, \"fixture\": [{\"polygon\": {\"vertices\": {\"x\": [";
    // Each element after the first takes two bytes (",0"), which makes some 32 MB here. Reserving
    // it up front spares the repeated copying of a growing string.
    text.reserve(text.size() + 2 * count + 64);
    for (size_t i = 0; i < count; ++i)
    {
        text += i == 0 ? "0" : ",0";
    }
    text += "]}}}]}]}";
    WorldJsonSerializer serializer(false);
    std::string messages;
    serializer.SetMessageHandler([&messages](const WorldJsonMessage& message)
                                 { messages += message.text + "\n"; });
    std::unique_ptr<b2World> world(serializer.StringToWorld(text));
    ASSERT_NE(world, nullptr);
    // The full count, 16777217, has to appear in the message. The world is still built, since a
    // polygon with a wrong number of points is reported and does not fail the read.
    EXPECT_NE(messages.find("polygon has " + std::to_string(count) + " points, not 3 to 8"),
              std::string::npos)
        << messages;
}

/// The reader's integers, booleans and floats of one JSON value, read through ValueToWorld
/// (the tree, as built by hand) and compared with jsoncpp's own conversions of that value.
TEST(ReadingPaths, ScalarConversionsAreJsoncpps)
{
    const Json::Value values[] = {
        Json::Value(0),
        Json::Value(-7),
        Json::Value(5u),
        Json::Value(Json::Int64(3000000000)),
        Json::Value(Json::Int64(-3000000000)),
        Json::Value(Json::UInt64(3000000000u)),
        Json::Value(Json::UInt64(1152921573326323713u)), // a float rounded twice differs
        Json::Value(Json::Int64(1152921573326323713)),
        Json::Value(2.5),
        Json::Value(-2.5),
        Json::Value(-0.0),
        Json::Value(2147483647.5),
        Json::Value(-2147483648.5),
        Json::Value(-2147483648.0),
        Json::Value(1e300),
        Json::Value(std::numeric_limits<double>::quiet_NaN()),
        Json::Value(std::numeric_limits<double>::infinity()),
        Json::Value(true),
        Json::Value(false),
    };
    for (const Json::Value& value : values)
    {
        const std::string shown = value.toStyledString();
        // A body's "bullet" is a bool, a fixture's "friction" a float, its "filter-categoryBits"
        // an integer (1 when it is not one).
        Json::Value document;
        Json::Value& body = document["body"][0];
        body["type"] = 2;
        body["bullet"] = value;
        body["fixture"][0]["circle"]["radius"] = 1;
        body["fixture"][0]["friction"] = value;
        // The integer gets a second body because a friction out of range costs the first one its
        // fixture, and there would then be no filter left to look at.
        Json::Value& other = document["body"][1];
        other["type"] = 2;
        other["fixture"][0]["circle"]["radius"] = 1;
        other["fixture"][0]["filter-categoryBits"] = value;
        WorldJsonSerializer serializer(true);
        serializer.SetMessageHandler([](const WorldJsonMessage&) {});
        std::unique_ptr<b2World> world(serializer.ValueToWorld(document));
        ASSERT_NE(world, nullptr);
        ASSERT_EQ(serializer.ReadBodies().size(), 2u);
        // Indexed in the document's order. Box2D's own body list would not do, as it puts each new
        // body at the head.
        const b2Body* first = serializer.ReadBodies()[0];
        const b2Body* second = serializer.ReadBodies()[1];
        ASSERT_TRUE(first != nullptr && second != nullptr) << shown;
        EXPECT_EQ(first->IsBullet(), value.asBool()) << shown;
        // The value marked above as rounded twice is 2^60 + 2^36 + 1, just past the middle between
        // two floats. Converted directly it goes up to 2^60 + 2^37, but a double drops the 1, and
        // the tie that leaves goes down to 2^60.
        const float friction = value.asFloat();
        if (std::isfinite(friction) && friction >= 0.0f && friction <= worldjson::k_maxFactor)
        {
            ASSERT_NE(first->GetFixtureList(), nullptr) << shown;
            EXPECT_EQ(first->GetFixtureList()->GetFriction(), friction) << shown;
        }
        else
        {
            // NaN, infinity, 1e300 and the negative numbers end here: the fixture is left out
            // while its body stays. Negative zero does not, since it compares equal to 0.
            EXPECT_EQ(first->GetFixtureList(), nullptr) << shown;
        }
        // `asInt` fails on a value outside int's range, so it is asked first. 3000000000 and
        // 2147483647.5 give the default 1, while 2.5 is cut to 2.
        const int bits = value.isConvertibleTo(Json::intValue) ? value.asInt() : 0x0001;
        ASSERT_NE(second->GetFixtureList(), nullptr) << shown;
        // Only the low 16 bits are kept: -7 becomes 65529, and -2147483648 becomes 0.
        EXPECT_EQ(second->GetFixtureList()->GetFilterData().categoryBits, uint16(bits)) << shown;
    }
}

} // namespace
