// The text the entry points write: exactly what jsoncpp's styled writers make of the document,
// the string form with StyledWriter, the file form with StyledStreamWriter indenting by three
// spaces, in both float modes.

#include "SampleWorld.h"
#include "WorldJsonSerializer.h"
#include "WriterSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

class WriterText : public ::testing::TestWithParam<bool>
{
};

TEST_P(WriterText, StringAndFileHoldTheStyledWritersText)
{
    WorldJsonSerializer serializer(GetParam());
    writer_support::CoutCapture quiet;
    const std::unique_ptr<b2World> world(sample_world::Make(serializer));
    const Json::Value document = serializer.WorldToValue(world.get());

    EXPECT_EQ(serializer.WorldToString(world.get()), writer_support::StyledText(document));

    EXPECT_EQ(writer_support::FileTextOf(serializer, world.get()),
              writer_support::StreamText(document));
}

INSTANTIATE_TEST_SUITE_P(FloatModes, WriterText, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "Numeric" : "Hex"; });

} // namespace
