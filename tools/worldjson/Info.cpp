// worldjson info: what a world file holds, as text or as a JSON object.

#include "Options.h"
#include "WorldFile.h"
#include "WorldJsonFormat.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <ostream>

namespace tool
{

namespace
{

namespace key = worldjson::key;

// Reads one world file and reports its settings, counts, names, total mass and bounding box.
// Describe walks the world once and gathers everything into one JSON object, and both outputs come
// from that object: --json writes it as it stands, PrintText renders it as lines. A member renamed
// in Describe must therefore be renamed in PrintText too. Bodies and joints are reached through
// the serializer's read lists, so the paths of names carry positions in those lists.
const char* const k_worldFlags[] = {key::k_allowSleep, key::k_autoClearForces, key::k_warmStarting,
                                    key::k_continuousPhysics, key::k_subStepping};
using worldjson::k_bodyTypeNames;
using worldjson::k_jointKindNames;
using worldjson::k_shapeKindNames;

/// A float as the JSON number of its shortest text, so that the writer prints that text.
Json::Value Number(float value)
{
    // 0.1f widened directly to double would print as 0.100000001490116 at 15 digits; its text
    // "0.1" read back as a double prints as 0.1.
    return Json::Value(std::strtod(FormatFloat(value).c_str(), nullptr));
}

Json::Value Point(b2Vec2 point)
{
    Json::Value value;
    value["x"] = Number(point.x);
    value["y"] = Number(point.y);
    return value;
}

// Kinds that do not occur still show up, with a count of 0. The total shares the object with the
// names, so no name may be "total".
template <typename Names> Json::Value ZeroCounts(const Names& names)
{
    Json::Value counts;
    counts["total"] = 0;
    for (const char* name : names)
    {
        counts[name] = 0;
    }
    return counts;
}

// A name that ZeroCounts did not set up works too: indexing creates it as null, which asInt reads
// as 0, so its first count is 1.
void CountOne(Json::Value& counts, const char* name)
{
    counts["total"] = counts["total"].asInt() + 1;
    counts[name] = counts[name].asInt() + 1;
}

void AddName(Json::Value& names, const std::string& path, const std::string& name)
{
    if (!name.empty())
    {
        Json::Value entry;
        entry["path"] = path;
        entry["name"] = name;
        names.append(entry);
    }
}

/// Everything info reports, as the JSON object --json prints.
Json::Value Describe(WorldFile& file)
{
    WorldJsonSerializer& serializer = file.m_serializer;
    b2World& world = *file.m_world;
    Json::Value info;
    info["gravity"] = Point(world.GetGravity());
    // The loop below pairs these with k_worldFlags by position, so both arrays need the same order
    // and length.
    const bool flags[] = {world.GetAllowSleeping(), world.GetAutoClearForces(),
                          world.GetWarmStarting(), world.GetContinuousPhysics(),
                          world.GetSubStepping()};
    for (size_t i = 0; i < std::size(k_worldFlags); ++i)
    {
        info[k_worldFlags[i]] = flags[i];
    }

    Json::Value bodies = ZeroCounts(k_bodyTypeNames);
    Json::Value fixtures = ZeroCounts(k_shapeKindNames);
    Json::Value joints = ZeroCounts(k_jointKindNames);
    // Typed as an array so that a world without names gives [] and not null.
    Json::Value names(Json::arrayValue);
    // Summed as double so that light bodies are not rounded away beside heavy ones; narrowed to
    // float only for output.
    double mass = 0.0;
    bool anyFixture = false;
    // Holds no usable bounds until anyFixture is set.
    b2AABB box;
    for (size_t i = 0; i < serializer.ReadBodies().size(); ++i)
    {
        b2Body* body = serializer.ReadBodies()[i];
        // A null entry is skipped but keeps its index: with body[1] null, the next body is still
        // body[2].
        if (body == nullptr)
        {
            continue;
        }
        const std::string path = "body[" + std::to_string(i) + "]";
        // The type is used as an index, so the table must follow the order of b2BodyType: static,
        // kinematic, dynamic.
        CountOne(bodies, k_bodyTypeNames[body->GetType()]);
        AddName(names, path, serializer.NameOf(body));
        mass += double(body->GetMass());
        // The fixture list holds the fixtures in the reverse of their order in the file.
        std::vector<b2Fixture*> read;
        for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        {
            read.push_back(f);
        }
        // Fixtures read as A, B, C are listed as C, B, A; reversed again, A gets the path
        // fixture[0].
        std::reverse(read.begin(), read.end());
        for (size_t f = 0; f < read.size(); ++f)
        {
            const b2Shape* shape = read[f]->GetShape();
            CountOne(fixtures, k_shapeKindNames[shape->GetType()]);
            AddName(names, path + ".fixture[" + std::to_string(f) + "]",
                    serializer.NameOf(read[f]));
            // A chain has one child for each edge, so a single box would cover only part of it;
            // the other shapes have one child. The body's transform puts the boxes in world
            // coordinates.
            for (int32 child = 0; child < shape->GetChildCount(); ++child)
            {
                b2AABB childBox;
                shape->ComputeAABB(&childBox, body->GetTransform(), child);
                if (anyFixture)
                {
                    box.Combine(childBox);
                }
                else
                {
                    // The first box is copied, since combining it with the unset one would mix in
                    // meaningless bounds.
                    box = childBox;
                }
                anyFixture = true;
            }
        }
    }
    for (size_t k = 0; k < serializer.ReadJoints().size(); ++k)
    {
        b2Joint* joint = serializer.ReadJoints()[k];
        if (joint != nullptr)
        {
            // The format's name of the kind: it tells ropes from other distance joints. The
            // reader makes no joint of a kind the format lacks, which would have none.
            const char* kind = worldjson::JointKindName(joint);
            CountOne(joints, kind != nullptr ? kind : "other");
            AddName(names, "joint[" + std::to_string(k) + "]", serializer.NameOf(joint));
        }
    }
    info["bodies"] = bodies;
    info["fixtures"] = fixtures;
    info["joints"] = joints;
    info["names"] = names;
    info["totalMass"] = Number(float(mass));
    // Set to null first so that the member exists even without fixtures; PrintText prints that
    // null as "none".
    info["boundingBox"] = Json::Value();
    if (anyFixture)
    {
        info["boundingBox"]["lower"] = Point(box.lowerBound);
        info["boundingBox"]["upper"] = Point(box.upperBound);
    }
    return info;
}

std::string PointText(const Json::Value& point)
{
    return "(" + FormatNumber(point["x"].asDouble()) + ", " + FormatNumber(point["y"].asDouble()) +
           ")";
}

// Walks the table and not the members of counts, which JsonCpp would give in alphabetical order.
template <typename Names>
void PrintCounts(const char* label, const Json::Value& counts, const Names& names,
                 std::ostream& out)
{
    out << label << ": " << counts["total"].asInt() << " (";
    for (size_t i = 0; i < std::size(names); ++i)
    {
        out << (i == 0 ? "" : ", ") << names[i] << ' ' << counts[names[i]].asInt();
    }
    out << ")\n";
}

// A member missing from this const object reads as null and prints as 0, false or "none", so a
// mismatched name shows up as a wrong value and not as an error.
void PrintText(const Json::Value& info, std::ostream& out)
{
    out << "gravity: " << PointText(info["gravity"]) << '\n';
    for (const char* flag : k_worldFlags)
    {
        out << flag << ": " << (info[flag].asBool() ? "true" : "false") << '\n';
    }
    PrintCounts("bodies", info["bodies"], k_bodyTypeNames, out);
    PrintCounts("fixtures", info["fixtures"], k_shapeKindNames, out);
    PrintCounts("joints", info["joints"], k_jointKindNames, out);
    for (const Json::Value& entry : info["names"])
    {
        out << "name " << entry["path"].asString() << ": " << Quoted(entry["name"].asString())
            << '\n';
    }
    out << "total mass: " << FormatNumber(info["totalMass"].asDouble()) << '\n';
    const Json::Value& box = info["boundingBox"];
    out << "bounding box: "
        << (box.isNull() ? "none" : PointText(box["lower"]) + " to " + PointText(box["upper"]))
        << '\n';
}

} // namespace

// The first operand is taken unchecked, so the command's definition must require at least one.
int InfoCommand(const CommandLine& line, Streams& io)
{
    const std::unique_ptr<WorldFile> file = ReadQuietly(line.m_operands[0], true, io);
    if (!file->IsRead())
    {
        return e_problem;
    }
    const Json::Value info = Describe(*file);
    if (line.Has("--json"))
    {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "   ";
        // Enough digits for any float's shortest text, which needs at most 9, yet few enough to
        // hide the error of the double: at 17 digits 0.1 would print as 0.10000000000000001.
        builder["precision"] = 15;
        io.out << Json::writeString(builder, info) << '\n';
    }
    else
    {
        PrintText(info, io.out);
    }
    return e_success;
}

} // namespace tool
