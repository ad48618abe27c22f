// StringToWorld and FileToWorld against jsoncpp's tree path (ReadPaths.h), on the texts where a
// strict JSON parser and jsoncpp part ways: comments anywhere, trailing commas, text around the
// root, numbers jsoncpp reads its own way, raw control characters and invalid UTF-8 in strings,
// \u escapes, duplicate keys, deep nesting, a BOM, members of the wrong kind; then on whole
// worlds (the example worlds, the benchmarks' worlds, the fuzz seeds) and on every input on
// which the paths once differed (fuzz/read-paths/regressions). Both float modes are written and
// polygons read with and without the document's order kept.

#include "ReadPaths.h"
#include "TempFolder.h"
#include "WorldGen.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

/// Both entry points give the tree path's outcome for `text`, with polygons in either order.
void ExpectPathsAgree(const std::string& title, const std::string& text)
{
    for (const bool keepOrder : {false, true})
    {
        const std::string problem = read_paths::Problem(text, keepOrder);
        EXPECT_TRUE(problem.empty()) << title << (keepOrder ? " (order kept)" : "") << "\n"
                                     << problem;
    }
}

/// A world of three bodies, a fixture on two of them, an empty fixture list and an empty
/// object, and a joint, with every token between single spaces (so every space is a place
/// between two tokens) and four slots: $F a float (position.x),
/// $I an integer (the body's type), $B a bool (awake), $S a string (the body's name).
const char* const k_template =
    "{ \"gravity\" : { \"x\" : 0 , \"y\" : -10 } , \"allowSleep\" : true , \"body\" : [ "
    "{ \"name\" : $S , \"type\" : $I , \"position\" : { \"x\" : $F , \"y\" : \"40000000\" } , "
    "\"awake\" : $B , \"fixture\" : [ { \"name\" : \"skin\" , \"density\" : 1 , "
    "\"circle\" : { \"radius\" : 0.5 , \"center\" : 0 } } ] } , "
    "{ \"type\" : 0 , \"fixture\" : [ { \"polygon\" : { \"vertices\" : "
    "{ \"x\" : [ -1 , 1 , 1 , -1 ] , \"y\" : [ -1 , -1 , 1 , 1 ] } } } ] } , "
    "{ \"type\" : 1 , \"fixture\" : [ ] , \"linearVelocity\" : { } } ] , "
    "\"joint\" : [ { \"type\" : \"revolute\" , \"name\" : \"hinge\" , \"bodyA\" : 1 , "
    "\"bodyB\" : 0 , \"anchorA\" : { \"x\" : 0.25 , \"y\" : 0 } } ] }";

/// The template with `slot` ("$F" and so on) given `value` and the other slots their defaults.
std::string Fill(const std::string& slot, const std::string& value)
{
    const std::pair<const char*, const char*> defaults[] = {
        {"$F", "1.5"}, {"$I", "2"}, {"$B", "true"}, {"$S", "\"ball\""}};
    std::string text = k_template;
    for (const auto& [name, fallback] : defaults)
    {
        const size_t at = text.find(name);
        text.replace(at, 2, slot == name ? value : fallback);
    }
    return text;
}

const std::string k_world = Fill("", "");

/// The world on many lines: a line break after every comma.
std::string OnLines(std::string text)
{
    for (size_t at = text.find(" , "); at != std::string::npos; at = text.find(" , ", at + 3))
    {
        text[at + 2] = '\n';
    }
    return text;
}

/// Every text made by putting `insert` in place of one space of the world in turn, and before
/// and after it, with the world on one line and on many.
std::vector<std::string> AtEverySpace(const std::string& insert)
{
    std::vector<std::string> texts;
    for (const std::string& world : {k_world, OnLines(k_world)})
    {
        texts.push_back(insert + world);
        texts.push_back(world + insert);
        for (size_t at = world.find_first_of(" \n"); at != std::string::npos;
             at = world.find_first_of(" \n", at + 1))
        {
            texts.push_back(world.substr(0, at) + insert + world.substr(at + 1));
        }
    }
    return texts;
}

TEST(ReadPathsAgree, CommentsAndWhiteSpaceBetweenAnyTwoTokens)
{
    // A comment between a key and its colon is an error to jsoncpp; a line comment ends at a
    // line feed or at a lone carriage return.
    const std::string inserts[] = {
        " /* c */ ",          "/**/",     " // c\n",      " // c\r",  " // c\r\n", " //\n",
        "/* a\n b */",        "/*/ c */", "/* /* */",     " \t\r\n ", "\f",        "\v",
        std::string("\0", 1), "\xC2\xA0", "\xEF\xBB\xBF", " / ",      " /* open"};
    for (const std::string& piece : inserts)
    {
        for (const std::string& text : AtEverySpace(piece))
        {
            ExpectPathsAgree("insert " + testing::PrintToString(piece), text);
        }
    }
}

TEST(ReadPathsAgree, CommasAndTextAroundTheRoot)
{
    std::vector<std::string> texts;
    for (size_t at = k_world.find_first_of("}]"); at != std::string::npos;
         at = k_world.find_first_of("}]", at + 1))
    {
        texts.push_back(k_world.substr(0, at) + ", " + k_world.substr(at)); // trailing comma
        texts.push_back(k_world.substr(0, at) + ",, " + k_world.substr(at));
    }
    for (const char* after :
         {" x", " }", " ]", " {}", " , {}", " // end", " // end\n x", " /* end */", " /* end */ 1",
          " /* open", " /", "\n\n  \"x\"", " null", " \xEF\xBB\xBF"})
    {
        texts.push_back(k_world + after);
    }
    texts.push_back(k_world + std::string("\0 junk", 6));
    for (const char* before : {"\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB", " \n\t",
                               "// head\n", "/* head */", "x", ","})
    {
        texts.push_back(before + k_world);
    }
    texts.push_back("{ \"body\" : [ , { \"type\" : 2 } ] }");
    for (const std::string& text : texts)
    {
        ExpectPathsAgree(text, text);
    }
}

TEST(ReadPathsAgree, TextsThatAreNoWorldOrAnEmptyOne)
{
    // White space and comments alone, values that are no object, broken and empty objects.
    const std::vector<std::string> groups[] = {
        {" ", " \n ", "\xEF\xBB\xBF", "// only a comment", "/* only */"},
        {"null", "0", "-0", "1e400", "true", "\"world\"", "[]", "[{}]"},
        {"{}", "{", "}", "[", "{ \"body\" : ", "{ \"body\" : [ ] ", "{ \"body\" }", "{ body : [] }",
         "{ 'body' : [] }", "{ \"body\" : [ ] } }", "{ \"body\" : { } }", "{ \"body\" : null }"}};
    for (const std::vector<std::string>& texts : groups)
    {
        for (const std::string& text : texts)
        {
            ExpectPathsAgree(testing::PrintToString(text), text);
        }
    }
    ExpectPathsAgree("no text", std::string());
    ExpectPathsAgree("a NUL byte", std::string("\0", 1));
    ExpectPathsAgree("a NUL byte in the root", std::string("{\0}", 3));
}

/// Values for the slots, by what they try: number syntax that jsoncpp takes and strict JSON
/// does not (or neither takes), integers beyond 32 and 64 bits, doubles that are or are not
/// integers to isConvertibleTo and asInt, doubles beyond a float's or a double's range, hex
/// float strings, and values of the other kinds.
const std::vector<std::string> k_values[] = {
    {"01",  "00",   "-01",  "-.5", ".5",  "1.",       "1.e2",      "-",   "+1",  "1e",  "1e+",
     "1E2", "1e-2", "0x10", "NaN", "nan", "Infinity", "-Infinity", "tru", "nul", "True"},
    {"2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
     "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
     "18446744073709551615", "18446744073709551616", "123456789012345678901234567890",
     "-123456789012345678901234567890"},
    {"-0", "-0.0", "0.0", "0e0", "1e0", "2e0", "0.2e1", "2.0", "2.5", "-2.5", "1e10",
     "1.9999999999999999", "2.0000000000000004", "2147483647.5", "-2147483648.5", "2147483648.0"},
    {"1e400", "-1e400", "1e-400", "-1e-400", "1.7976931348623157e308", "1.7976931348623159e308",
     "4.9e-324", "3.4e38", "3.5e38", "-3.5e38", "1e-46"},
    {"\"3FC00000\"", "\"3fc00000\"", "\"3FC0000\"", "\"3FC00000Z\"", "\"3FC000000\"",
     "\"0x3FC00000\"", "\"7F800000\"", "\"FF800000\"", "\"7FC00000\"", "\"80000000\"",
     "\"00000001\""},
    {"true", "false", "null", "\"1.5\"", "\"2\"", "\"true\"", "\"\"", "[]", "[1]", "[ 1 , 2 ]",
     "{}", "{ \"x\" : 1 }"},
};

/// Each value in each slot: a float, an integer, a bool and a string.
TEST(ReadPathsAgree, NumbersAndValuesOfEveryKindInEverySlot)
{
    for (const char* slot : {"$F", "$I", "$B", "$S"})
    {
        for (const std::vector<std::string>& group : k_values)
        {
            for (const std::string& value : group)
            {
                ExpectPathsAgree(slot + (" = " + value), Fill(slot, value));
            }
        }
    }
}

/// Strings: raw control characters, invalid UTF-8, escapes and lone surrogates, as a name, as
/// a hex float, as a key and as a joint's type.
TEST(ReadPathsAgree, StringsWithControlCharactersBadUtf8AndEscapes)
{
    // Raw control characters, invalid or cut UTF-8 (overlong, surrogates, beyond U+10FFFF),
    // \u escapes with lone or reversed surrogates, and other escapes.
    const std::vector<std::string> groups[] = {
        {"a\001b", "a\tb", "a\nb", "a\rb", "a\x7F", "\x1F", std::string("a\0b", 3)},
        {"\xFF", "\xC0\x80", "\xC3", "\xE2\x82", "\xE2\x82\xAC", "\xED\xA0\x80", "\xED\xBF\xBF",
         "\xF0\x9F\x98\x80", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80"},
        {"\\u0041", "\\u00e9", "\\u20AC", "\\uD83D\\uDE00", "\\uD83D", "\\uDE00", "\\uD83Dx",
         "\\uD83D\\u0041", "\\uDE00\\uD83D", "\\uD83D\\uD83D", "\\u0000", "\\u001f", "\\u12",
         "\\uZZZZ", "\\u", "ball\\u0000tail"},
        {"\\x41", "\\/", "\\'", "\\a", "\\", "\\\\", "\\\"", "\\b\\f\\n\\r\\t"}};
    std::vector<std::string> texts;
    for (const std::vector<std::string>& bodies : groups)
    {
        for (const std::string& body : bodies)
        {
            const std::string quoted = "\"" + body + "\"";
            texts.push_back(Fill("$S", quoted));
            texts.push_back(Fill("$F", "\"3FC0" + body + "\""));
            texts.push_back(Fill("$F", "\"3FC00000" + body + "\""));
            std::string key = k_world;
            key.replace(key.find("\"allowSleep\""), 12, "\"allow" + body + "Sleep\"");
            texts.push_back(key);
            std::string type = k_world;
            type.replace(type.find("\"revolute\""), 10, "\"revol" + body + "ute\"");
            texts.push_back(type);
        }
    }
    // Escapes that spell the key or the value they stand for.
    for (const auto& [from, to] :
         {std::make_pair("\"name\" : \"skin\"", "\"na\\u006De\" : \"sk\\u0069n\""),
          std::make_pair("\"type\" : \"revolute\"", "\"t\\u0079pe\" : \"revol\\u0075te\""),
          std::make_pair("\"allowSleep\"", "\"allow\\u0053leep\""),
          std::make_pair("\"y\" : \"40000000\"", "\"y\" : \"4\\u0030000000\"")})
    {
        std::string text = k_world;
        text.replace(text.find(from), std::string(from).size(), to);
        texts.push_back(text);
    }
    texts.push_back(k_world.substr(0, k_world.find("\"skin\"") + 3)); // ends inside a string
    for (const std::string& text : texts)
    {
        ExpectPathsAgree(testing::PrintToString(text), text);
    }
}

TEST(ReadPathsAgree, DuplicateKeysTheLastWins)
{
    const std::pair<const char*, const char*> duplicates[] = {
        {"\"type\" : 2 ,", "\"type\" : 0 , \"type\" : 2 ,"},
        {"\"type\" : 2 ,", "\"type\" : 2 , \"type\" : \"x\" ,"},
        {"\"type\" : 2 ,", "\"type\" : 0 , \"t\\u0079pe\" : 1 ,"},
        {"\"name\" : \"ball\"", "\"name\" : \"ball\" , \"name\" : \"other\""},
        {"\"allowSleep\" : true", "\"allowSleep\" : true , \"allowSleep\" : false"},
        {"\"radius\" : 0.5", "\"radius\" : 0.5 , \"radius\" : -1"},
        {"\"radius\" : 0.5", "\"radius\" : -1 , \"radius\" : 0.5"},
        {"\"body\" : [", "\"body\" : [ ] , \"body\" : ["},
        {"\"joint\" : [", "\"joint\" : { } , \"joint\" : ["},
        {"\"x\" : 0 ,", "\"x\" : 0 , \"x\" : 3 ,"},
    };
    for (const auto& [from, to] : duplicates)
    {
        std::string text = k_world;
        text.replace(text.find(from), std::string(from).size(), to);
        ExpectPathsAgree(to, text);
    }
    std::string tail = k_world;
    tail.insert(tail.size() - 1, ", \"body\" : [ { \"type\" : 1 } ] ");
    ExpectPathsAgree("the body list again at the end", tail);
}

TEST(ReadPathsAgree, NestingUpToAndPastAThousandLevels)
{
    for (const int levels : {998, 999, 1000, 1001, 1002, 5000})
    {
        // Arrays alone, then objects, then arrays under a member of a world (the root counts).
        ExpectPathsAgree("arrays " + std::to_string(levels),
                         std::string(size_t(levels), '[') + std::string(size_t(levels), ']'));
        std::string objects;
        for (int i = 0; i < levels; ++i)
        {
            objects += "{\"a\":";
        }
        objects += "1" + std::string(size_t(levels), '}');
        ExpectPathsAgree("objects " + std::to_string(levels), objects);
        std::string world = k_world;
        world.insert(world.size() - 1, ", \"extra\" : " + std::string(size_t(levels - 1), '[') +
                                           std::string(size_t(levels - 1), ']'));
        ExpectPathsAgree("a world's member " + std::to_string(levels), world);
        std::string body = k_world;
        const size_t at = body.find("\"awake\"");
        body.insert(at, "\"userData\" : " + std::string(size_t(levels - 3), '[') +
                            std::string(size_t(levels - 3), ']') + " , ");
        ExpectPathsAgree("a body's member " + std::to_string(levels), body);
    }
}

/// The text of each file in `folder` (none when it does not exist), sorted by name; files whose
/// names start with a dot are left out.
std::vector<std::pair<std::string, std::string>> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
        {
            if (entry->d_name[0] != '.')
            {
                names.push_back(folder + "/" + entry->d_name);
            }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : names)
    {
        files.emplace_back(name, FileText(name));
    }
    return files;
}

TEST(ReadPathsAgree, ExampleWorldsBenchmarkWorldsAndSeeds)
{
    std::vector<std::pair<std::string, std::string>> texts = FilesIn(WORLDJSON_EXAMPLE_WORLDS);
    ASSERT_FALSE(texts.empty()) << "no example worlds in " WORLDJSON_EXAMPLE_WORLDS;
    for (const auto& folder : {WORLDJSON_FUZZ_SEEDS, WORLDJSON_READ_PATHS_SEEDS})
    {
        for (auto& file : FilesIn(folder))
        {
            if (file.first.size() > 5 && file.first.compare(file.first.size() - 5, 5, ".json") == 0)
            {
                texts.push_back(std::move(file));
            }
        }
    }
    for (const bool numeric : {false, true})
    {
        for (const bool plain : {false, true})
        {
            WorldJsonSerializer names(numeric);
            names.m_plainJson = plain;
            const std::unique_ptr<b2World> world(
                bench::BuildWorld(bench::GenerateWorld(300), &names));
            texts.emplace_back(std::string("benchmark world, ") + (numeric ? "numeric" : "hex") +
                                   (plain ? ", plain" : ""),
                               names.WorldToString(world.get()));
        }
    }
    for (const auto& [title, text] : texts)
    {
        ExpectPathsAgree(title, text);
    }
}

TEST(ReadPathsAgree, EveryInputOnWhichThePathsOnceDiffered)
{
    // The reader's fuzz target's regressions too: documents hostile to Box2D.
    for (const auto& folder : {WORLDJSON_READ_PATHS_REGRESSIONS, WORLDJSON_FUZZ_REGRESSIONS})
    {
        for (const auto& [title, text] : FilesIn(folder))
        {
            ExpectPathsAgree(title, text);
        }
    }
}

} // namespace
