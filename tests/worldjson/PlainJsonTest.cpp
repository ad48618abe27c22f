// Plain JSON (m_plainJson): the format's text without the comment after each body's "type",
// every other byte the same, which strict JSON parsers read.

#include "ReaderSupport.h"
#include "SampleWorld.h"
#include "WorldJsonSerializer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{

/// `text` without the comments the format puts after a body's "type".
std::string WithoutTypeComments(std::string text)
{
    // Each comment is cut with its leading space, so `"type" : 2 //dynamic` becomes `"type" : 2`
    // and the line break after it stays.
    for (const char* comment : {" //static", " //kinematic", " //dynamic"})
    {
        // The search resumes at the place of the cut, because the rest of the text has moved up to
        // it.
        for (size_t at = text.find(comment); at != std::string::npos; at = text.find(comment, at))
        {
            text.erase(at, std::strlen(comment));
        }
    }
    return text;
}

/// The sample world's text in the float mode, by WorldToString (`file` false) or WorldToFile.
std::string SampleText(bool numericFloats, bool plain, bool file)
{
    WorldJsonSerializer writer(numericFloats);
    // Set before anything is written, so that both sinks below use the same setting.
    writer.m_plainJson = plain;
    const std::unique_ptr<b2World> world(sample_world::Make(writer));
    // Runs for the file case too, so the direct texts are checked against the tree whichever sink
    // the caller asked for.
    const std::string text = writer_support::ExpectDirectTextsMatchTree(writer, world.get());
    if (!file)
    {
        return text;
    }
    return writer_support::FileTextOf(writer, world.get());
}

TEST(PlainJson, IsTheFormatsTextWithoutTheCommentsAfterTypeInBothSinksAndModes)
{
    for (const bool numericFloats : {false, true})
    {
        for (const bool file : {false, true})
        {
            SCOPED_TRACE(std::string(numericFloats ? "numeric" : "hex") + (file ? " file" : ""));
            const std::string format = SampleText(numericFloats, false, file);
            // Keeps the test from passing idly: if the default text had no such comments, removing
            // them would change nothing and the two texts could be equal for the wrong reason.
            ASSERT_NE(format.find("\"type\" : 2 //dynamic"), std::string::npos)
                << "the default keeps the format's comments";
            const std::string plain = SampleText(numericFloats, true, file);
            // Holds for the whole text, strings included, so the sample world may not contain a
            // double slash in a name.
            EXPECT_EQ(plain.find("//"), std::string::npos);
            EXPECT_EQ(writer_support::FirstDifference(plain, WithoutTypeComments(format)), "");
        }
    }
}

TEST(PlainJson, PythonsJsonReadsItAndTheSameDocumentAsTheFormatsText)
{
    // A trial run of an empty program: a status other than 0 means python3 cannot be run here, and
    // the test is skipped instead of blaming the text.
    if (std::system("python3 -c '' 2>/dev/null") != 0)
    {
        GTEST_SKIP() << "no python3";
    }
    for (const bool numericFloats : {false, true})
    {
        const std::string plain = SampleText(numericFloats, true, true);
        const std::string format = SampleText(numericFloats, false, true);
        Json::Value plainTree;
        Json::Value formatTree;
        ASSERT_TRUE(writer_support::ParseText(plain, plainTree));
        ASSERT_TRUE(writer_support::ParseText(format, formatTree));
        EXPECT_TRUE(plainTree == formatTree) << "the same values, comments aside";

        // Python's json module, which knows no comments, refusing the non-standard NaN and
        // Infinity as well.
        const TempFolder folder("worldjson-plain");
        const std::string path = folder.File("world.json");
        // The line breaks inside the single quotes reach Python as they are. They are needed,
        // since a def cannot follow an import on one line after a semicolon. The shell's status is
        // the whole result: an uncaught exception makes python3 exit with a status other than 0.
        const std::string command = "python3 -c 'import json, sys\n"
                                    "def refuse(name): raise ValueError(name)\n"
                                    "json.load(open(sys.argv[1]), parse_constant=refuse)' " +
                                    path + " 2>/dev/null";
        WriteFileText(path, plain);
        EXPECT_EQ(std::system(command.c_str()), 0) << "python3's json refused the plain text";
        // The counter-check, with the same command and path: the format's text must be refused, or
        // the success above would say nothing about the comments being gone.
        WriteFileText(path, format);
        EXPECT_NE(std::system(command.c_str()), 0) << "python3's json read the format's text";
    }
}

TEST(PlainJson, ReadsBackAsTheSameWorld)
{
    for (const bool numericFloats : {false, true})
    {
        WorldJsonSerializer reader(numericFloats);
        const reader_support::Read read =
            reader_support::ReadText(reader, SampleText(numericFloats, true, false));
        ASSERT_NE(read.world, nullptr);
        // The serializer that read the world writes it, as it holds the names read with it. The
        // expected text comes from a fresh serializer given the commented text. Neither writer
        // sets m_plainJson, so both results are in the default form and can be compared byte for
        // byte.
        EXPECT_EQ(reader.WorldToString(read.world.get()),
                  [&]
                  {
                      WorldJsonSerializer again(numericFloats);
                      const reader_support::Read other =
                          reader_support::ReadText(again, SampleText(numericFloats, false, false));
                      return again.WorldToString(other.world.get());
                  }());
    }
}

} // namespace
