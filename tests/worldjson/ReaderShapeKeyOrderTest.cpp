// A fixture object carrying more than one shape member: the reader builds the first of
// "circle", "edge", "loop", "chain" and "polygon", in that order, whatever the text's order.

#include "ReaderSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace
{

struct ShapeMember
{
    const char* json; ///< the member as it stands in a fixture object
    b2Shape::Type type;
    int32 chainCount; ///< vertices a chain shape stores; 0 for the other kinds
};

// A three-point loop stores its first point again; the two-point chain does not.
const ShapeMember k_inReadingOrder[] = {
    {R"("circle": {"radius": 2})", b2Shape::e_circle, 0},
    {R"("edge": {"vertex1": 0, "vertex2": {"x": 1, "y": 0}})", b2Shape::e_edge, 0},
    {R"("loop": {"vertices": {"x": [0, 4, 4], "y": [0, 0, 3]}})", b2Shape::e_chain, 4},
    {R"("chain": {"vertices": {"x": [0, 1], "y": [0, 0]}})", b2Shape::e_chain, 2},
    {R"("polygon": {"vertices": {"x": [0, 1, 0], "y": [0, 0, 1]}})", b2Shape::e_polygon, 0},
};

TEST(ReaderShapeKeys, TheFirstKindInReadingOrderWinsWhateverTheTextOrder)
{
    const size_t count = std::size(k_inReadingOrder);
    for (size_t first = 0; first < count; ++first)
    {
        for (size_t later = first + 1; later < count; ++later)
        {
            const ShapeMember& winner = k_inReadingOrder[first];
            const ShapeMember& loser = k_inReadingOrder[later];
            // The losing member comes first in the text.
            const std::string text = std::string(R"({"body": [{"fixture": [{)") + loser.json +
                                     ", " + winner.json + "}]}]}";
            SCOPED_TRACE(text);
            WorldJsonSerializer serializer(false);
            const reader_support::Read read = reader_support::ReadText(serializer, text);
            ASSERT_NE(read.world, nullptr);
            const b2Fixture* fixture = serializer.ReadBodies().at(0)->GetFixtureList();
            ASSERT_NE(fixture, nullptr);
            EXPECT_EQ(fixture->GetNext(), nullptr);
            EXPECT_EQ(fixture->GetType(), winner.type);
            if (winner.type == b2Shape::e_chain)
            {
                EXPECT_EQ(static_cast<const b2ChainShape*>(fixture->GetShape())->m_count,
                          winner.chainCount);
            }
        }
    }
}

} // namespace
