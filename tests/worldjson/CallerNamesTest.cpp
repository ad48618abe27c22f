// A program's own names beside the installed headers: everything the library declares lives in
// namespace worldjson (but WorldJsonSerializer and WorldJsonMessage, and the 2.3 layer's
// compat::), so names a program may well have of its own compile beside it.

#include <box2d/box2d.h>
#include <json/json.h>

// The caller's names, declared before the headers so that any clash with one of theirs fails
// to compile (GetFloat with the very signature of the library's).
struct BodyState
{
    int hits = 0;
};
constexpr int k_maxLength = 16;
float GetFloat(const char* key, const Json::Value& value, float defaultValue = 0.0f)
{
    return value.isMember(key) ? 1.0f : defaultValue;
}
enum class AnchorKind
{
    e_rope,
};
int RememberAnchor(int anchor)
{
    return anchor + 1;
}
const char* HexFromFloat(float)
{
    return "none";
}

#include "Box2DCompat.h"
#include "WorldJsonFormat.h"
#include "WorldJsonMemory.h"
#include "WorldJsonSerializer.h"

#include <gtest/gtest.h>

namespace
{

TEST(CallerNames, ACallersOwnNamesCompileBesideTheLibrarysHeaders)
{
    BodyState state;
    state.hits = k_maxLength;
    EXPECT_EQ(state.hits, 16);
    Json::Value value;
    value["x"] = "40200000";
    EXPECT_EQ(GetFloat("x", value), 1.0f);
    EXPECT_EQ(RememberAnchor(1), 2);
    EXPECT_STREQ(HexFromFloat(1.0f), "none");
    EXPECT_EQ(int(AnchorKind::e_rope), 0);

    // The library's, by their namespace.
    EXPECT_EQ(worldjson::k_maxLength, 2048.0f);
    EXPECT_EQ(worldjson::HexFromFloat(1.0f), "3F800000");
    EXPECT_EQ(worldjson::GetFloat("x", value), 2.5f);
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    const b2Body* body = world.CreateBody(&def);
    EXPECT_EQ(worldjson::StateOf(body), worldjson::BodyState::e_within);
    WorldJsonSerializer serializer(false);
    EXPECT_NE(serializer.WorldToString(&world).find("\"body\""), std::string::npos);
}

} // namespace
