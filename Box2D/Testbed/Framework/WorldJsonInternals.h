// What the library's own rooms (the writer's descriptions, the builder) change of a serializer
// beyond its public face: the index maps a write fills, the lists a read fills and the name
// registry a read enters names into. Internal to the world JSON library; not installed.

#ifndef WORLD_JSON_INTERNALS_H
#define WORLD_JSON_INTERNALS_H

#include "WorldJsonSerializer.h"

#include <map>
#include <string>
#include <vector>

namespace worldjson
{

struct SerializerInternals
{
    static std::map<b2Body*, int>& BodyIndex(WorldJsonSerializer& serializer)
    {
        return serializer.m_bodyIndex;
    }
    static std::map<b2Joint*, int>& JointIndex(WorldJsonSerializer& serializer)
    {
        return serializer.m_jointIndex;
    }
    static std::vector<b2Body*>& ReadBodies(WorldJsonSerializer& serializer)
    {
        return serializer.m_readBodies;
    }
    static std::vector<b2Joint*>& ReadJoints(WorldJsonSerializer& serializer)
    {
        return serializer.m_readJoints;
    }
    static std::map<b2Body*, std::string>& Names(WorldJsonSerializer& serializer, b2Body*)
    {
        return serializer.m_bodyNames;
    }
    static std::map<b2Fixture*, std::string>& Names(WorldJsonSerializer& serializer, b2Fixture*)
    {
        return serializer.m_fixtureNames;
    }
    static std::map<b2Joint*, std::string>& Names(WorldJsonSerializer& serializer, b2Joint*)
    {
        return serializer.m_jointNames;
    }
};

} // namespace worldjson

#endif
