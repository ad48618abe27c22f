// The reading paths of the world JSON library, for the library itself, its benchmarks and its
// differential tests. Internal to the library; not installed.

#ifndef WORLD_JSON_READING_H
#define WORLD_JSON_READING_H

#include <string>

class b2World;
class WorldJsonSerializer;

namespace worldjson
{

/// What StringToWorld did before it parsed with simdjson: jsoncpp's Json::Reader makes a tree
/// of the whole text (comments allowed), and the reader's rules build the world from that
/// tree. Same world, same messages, same result as StringToWorld for every text; kept as the
/// reference the fast path is measured and checked against, and as the path that takes every
/// text the fast path cannot read exactly as jsoncpp does.
b2World* StringToWorldThroughTree(WorldJsonSerializer& serializer, const std::string& text);

} // namespace worldjson

#endif
