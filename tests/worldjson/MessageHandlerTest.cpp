// The message handler: every line the serializer says reaches it with its kind, in order, and
// nothing reaches the standard output while it is set.

#include "ReaderSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// What one read produced: the handler's messages in order of arrival, and the text that still got
// to std::cout.
struct Heard
{
    std::vector<WorldJsonMessage> messages;
    std::string output;
};

/// Reads `text` with a handler set, keeping what the handler heard and what reached std::cout.
Heard ReadHearing(const std::string& text)
{
    Heard heard;
    WorldJsonSerializer serializer(false);
    // Must be set before the read. The handler refers to the local `heard`, which outlives the
    // serializer because it is declared first.
    serializer.SetMessageHandler([&](const WorldJsonMessage& m) { heard.messages.push_back(m); });
    writer_support::CoutCapture capture;
    std::unique_ptr<b2World> world(serializer.StringToWorld(text));
    heard.output = capture.Text();
    return heard;
}

TEST(MessageHandler, ReceivesEachMessageWithItsKindInOrder)
{
    const Heard heard =
        ReadHearing(R"({"autoClearForces": true, "warmStarting": true, "gravity": "up",
        "body": [{"type": 7}, {"type": 2, "massData-mass": 1, "fixture": [{"polygon": {}}]}]})");
    // The order is part of the contract: world members of the wrong kind, then notes and the
    // warning about world settings, then the bodies.
    const std::vector<std::pair<WorldJsonMessage::Kind, std::string>> expected = {
        {WorldJsonMessage::e_missing, "world: \"gravity\" is not a vector, read as missing"},
        {WorldJsonMessage::e_note, "Note: world is set to use warm starting."},
        {WorldJsonMessage::e_note, "Recreated behaviour may differ from original."},
        {WorldJsonMessage::e_warning, "world: \"allowSleep\" and \"continuousPhysics\" are "
                                      "missing and read as off, unlike Box2D's defaults"},
        {WorldJsonMessage::e_skipped, "body 0: \"type\" 7 is not 0, 1 or 2, body skipped"},
    };
    // At least one more message than listed is needed, the one about the fixture. Others may stand
    // between, so the last message is checked on its own.
    ASSERT_GE(heard.messages.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(heard.messages[i].kind, expected[i].first) << i;
        EXPECT_EQ(heard.messages[i].text, expected[i].second) << i;
    }
    EXPECT_EQ(heard.messages.back().kind, WorldJsonMessage::e_skipped);
    // rfind with position 0 tests for a prefix; the wording after it is left open.
    EXPECT_EQ(heard.messages.back().text.rfind("body 1 fixture 0: ", 0), 0u);
    EXPECT_EQ(heard.output, "");
}

TEST(MessageHandler, ParseFailureIsOneFailureLinePerLineOfTheReport)
{
    const Heard heard = ReadHearing("{");
    ASSERT_GE(heard.messages.size(), 2u);
    EXPECT_EQ(heard.messages[0].text, "Failed to parse string");
    std::string joined;
    for (const WorldJsonMessage& message : heard.messages)
    {
        EXPECT_EQ(message.kind, WorldJsonMessage::e_failure);
        EXPECT_EQ(message.text.find('\n'), std::string::npos);
        // Handler texts carry no line end, so it is put back to make them comparable with the
        // printed output.
        joined += message.text + '\n';
    }
    // Without a handler the same lines reach the standard output.
    WorldJsonSerializer plain(false);
    // The same broken text through a serializer without a handler must print exactly the joined
    // lines.
    const reader_support::Read read = reader_support::ReadText(plain, "{");
    EXPECT_EQ(read.output, joined);
    EXPECT_EQ(heard.output, "");
}

} // namespace
