// The builder: a new world from a whole document, read through one of the reader's views, and
// the Json::Value entry points of WorldJsonSerializer. Internal to the world JSON library.

#ifndef WORLD_JSON_BUILDER_H
#define WORLD_JSON_BUILDER_H

#include "WorldJsonSerializer.h"

namespace simdjson::dom
{
class element;
}

namespace worldjson::reader
{

/// The world of the document whose root simdjson's DOM holds, or null having said why.
b2World* BuildWorld(WorldJsonSerializer& serializer, const simdjson::dom::element& root);

/// The world of a tree that an entry point parsed for itself: each body and joint entry is
/// emptied as soon as it has been read. Null having said why.
b2World* BuildWorld(WorldJsonSerializer& serializer, Json::Value& consumed);

} // namespace worldjson::reader

#endif
