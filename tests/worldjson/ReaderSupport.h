// Helpers for the reader and entry-point tests: a read that keeps what it wrote on std::cout,
// and counts of what a world or a read holds.

#ifndef READER_SUPPORT_H
#define READER_SUPPORT_H

#include "TempFolder.h"
#include "WorldJsonSerializer.h"
#include "WriterSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace reader_support
{

/// The world a read returned (null when it failed) and the text it wrote.
struct Read
{
    std::unique_ptr<b2World> world;
    std::string output;
};

inline Read ReadText(WorldJsonSerializer& serializer, const std::string& text)
{
    Read result;
    writer_support::CoutCapture capture;
    result.world.reset(serializer.StringToWorld(text));
    result.output = capture.Text();
    return result;
}

/// The world FileToWorld reads from a file that holds `text`, in a folder of its own; the file's
/// name goes to `path` when it is given (the folder is gone by the time the call returns).
inline b2World* WorldFromFile(WorldJsonSerializer& serializer, const std::string& text,
                              std::string* path = nullptr)
{
    const TempFolder folder("worldjson-read");
    const std::string file = folder.File("world.json");
    WriteFileText(file, text);
    if (path != nullptr)
    {
        *path = file;
    }
    return serializer.FileToWorld(file.c_str());
}

/// Non-null entries of a reader list.
template <typename Object> int Built(const std::vector<Object*>& objects)
{
    int count = 0;
    for (const Object* object : objects)
    {
        count += object != nullptr ? 1 : 0;
    }
    return count;
}

inline int FixtureCount(const b2Body* body)
{
    int count = 0;
    for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        ++count;
    }
    return count;
}

} // namespace reader_support

#endif
