// The format's member table against what is written by hand beside it: the members the reference
// page docs/world-format.md documents, and the limits the reader keeps.

#include "SampleWorld.h"
#include "TempFolder.h"
#include "WorldJsonFormat.h"
#include "WorldJsonSerializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

using worldjson::MemberRow;
using worldjson::ObjectKind;

std::string ReadText(const std::string& path)
{
    const std::string text = FileText(path);
    EXPECT_FALSE(text.empty()) << "could not read " << path;
    return text;
}

/// Every quoted key in `text` (as `"key"`, in back quotes).
std::vector<std::string> QuotedKeys(const std::string& text)
{
    static const std::regex k_quoted("`\"([^\"`]+)\"`");
    std::vector<std::string> keys;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), k_quoted);
         it != std::sregex_iterator(); ++it)
    {
        keys.push_back((*it)[1]);
    }
    return keys;
}

/// The cells of a table row ("| a | b |"), or none for a line that is no row or the header's
/// rule.
std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    if (line.size() < 2 || line[0] != '|' || line.compare(0, 4, "|---") == 0)
    {
        return cells;
    }
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i)
    {
        // An escaped bar ("\|") belongs to its cell.
        if (line[i] == '|' && line[i - 1] != '\\')
        {
            cells.push_back(cell);
            cell.clear();
        }
        else
        {
            cell += line[i];
        }
    }
    return cells;
}

/// One member as the page documents it: its object, and for a joint member the kind's name
/// (empty: every joint's).
struct Documented
{
    ObjectKind object;
    std::string joint;
    std::string key;
    bool operator<(const Documented& other) const
    {
        return std::tie(object, joint, key) < std::tie(other.object, other.joint, other.key);
    }
};

std::string Describe(const Documented& member)
{
    return "object " + std::to_string(int(member.object)) +
           (member.joint.empty() ? "" : " joint \"" + member.joint + "\"") + " \"" + member.key +
           "\"";
}

ObjectKind ShapeObject(const std::string& name)
{
    const std::pair<const char*, ObjectKind> shapes[] = {
        {worldjson::key::k_circle, ObjectKind::e_circle},
        {worldjson::key::k_edge, ObjectKind::e_edge},
        {worldjson::key::k_loop, ObjectKind::e_loop},
        {worldjson::key::k_chain, ObjectKind::e_chain},
        {worldjson::key::k_polygon, ObjectKind::e_polygon}};
    for (const auto& shape : shapes)
    {
        if (name == shape.first)
        {
            return shape.second;
        }
    }
    ADD_FAILURE() << "\"" << name << "\" is no shape kind";
    return ObjectKind::e_circle;
}

/// The members the tables of the page's object sections document. A section's tables list a
/// member per row under its first column; the shape table lists the shape's kind first (which is
/// a fixture's member too), the joint kinds' table the kind and then all its members in one cell.
std::set<Documented> DocumentedMembers(const std::string& page)
{
    const std::pair<const char*, ObjectKind> sections[] = {
        {"## The world object", ObjectKind::e_world},
        {"## Body objects", ObjectKind::e_body},
        {"## Fixture objects", ObjectKind::e_fixture},
        {"### Shape objects", ObjectKind::e_circle}, // by each row's first column
        {"## Joint objects", ObjectKind::e_joint},
    };
    std::vector<std::string> lines;
    std::istringstream text(page);
    for (std::string line; std::getline(text, line);)
    {
        lines.push_back(line);
    }
    std::set<Documented> members;
    bool inSection = false;
    ObjectKind object = ObjectKind::e_world;
    std::string section;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        const bool header = i + 1 < lines.size() && lines[i + 1].compare(0, 4, "|---") == 0;
        if (line.compare(0, 1, "#") == 0)
        {
            inSection = false;
            for (const auto& candidate : sections)
            {
                if (line == candidate.first)
                {
                    inSection = true;
                    object = candidate.second;
                    section = candidate.first;
                }
            }
            continue;
        }
        const std::vector<std::string> cells = Cells(line);
        if (!inSection || header || cells.size() < 2)
        {
            continue;
        }
        const std::vector<std::string> first = QuotedKeys(cells[0]);
        if (section == "### Shape objects")
        {
            for (const std::string& shape : first)
            {
                members.insert({ObjectKind::e_fixture, "", shape});
                for (const std::string& key : QuotedKeys(cells[1]))
                {
                    members.insert({ShapeObject(shape), "", key});
                }
            }
        }
        else if (object == ObjectKind::e_joint && cells.size() == 2)
        {
            for (const std::string& kind : first)
            {
                for (const std::string& key : QuotedKeys(cells[1]))
                {
                    members.insert({ObjectKind::e_joint, kind, key});
                }
            }
        }
        else
        {
            for (const std::string& key : first)
            {
                members.insert({object, "", key});
            }
        }
    }
    return members;
}

/// The members of the table, as the page would document them: every joint's members once, a
/// kind's own under the kind's name; vectors ("x", "y") are described with the encodings.
std::set<Documented> TableMembers()
{
    std::set<Documented> members;
    for (const MemberRow& row : worldjson::k_members)
    {
        if (row.object == ObjectKind::e_vector)
        {
            continue;
        }
        if (row.object != ObjectKind::e_joint)
        {
            members.insert({row.object, "", row.key});
            continue;
        }
        if (row.joints == worldjson::k_everyJointKind)
        {
            members.insert({ObjectKind::e_joint, "", row.key});
            continue;
        }
        for (const worldjson::JointKindRow& kind : worldjson::k_jointKinds)
        {
            if (row.Of(ObjectKind::e_joint, kind.type))
            {
                members.insert({ObjectKind::e_joint, kind.name, row.key});
            }
        }
    }
    return members;
}

TEST(FormatTables, TheReferencePageDocumentsExactlyTheTablesMembers)
{
    const std::set<Documented> documented =
        DocumentedMembers(ReadText(std::string(WORLDJSON_SOURCE_DIR) + "/docs/world-format.md"));
    const std::set<Documented> table = TableMembers();
    for (const Documented& member : table)
    {
        EXPECT_EQ(documented.count(member), 1u) << Describe(member) << " is not documented";
    }
    for (const Documented& member : documented)
    {
        EXPECT_EQ(table.count(member), 1u) << Describe(member) << " is documented, not a member";
    }
    // Every kind of the format has its row of members, and only those.
    std::set<std::string> kinds;
    for (const Documented& member : documented)
    {
        if (!member.joint.empty())
        {
            kinds.insert(member.joint);
        }
    }
    std::set<std::string> tableKinds;
    for (const worldjson::JointKindRow& kind : worldjson::k_jointKinds)
    {
        tableKinds.insert(kind.name);
    }
    EXPECT_EQ(kinds, tableKinds);
}

/// The first object in `document` that a member of `row` belongs to and that holds it, or for
/// a member left out at its default, the first that may hold it; null when there is none.
Json::Value* ObjectOf(Json::Value& document, const MemberRow& row)
{
    std::vector<Json::Value*> objects;
    switch (row.object)
    {
    case ObjectKind::e_world:
        objects.push_back(&document);
        break;
    case ObjectKind::e_body:
    case ObjectKind::e_fixture:
    case ObjectKind::e_circle:
    case ObjectKind::e_edge:
    case ObjectKind::e_chain:
    case ObjectKind::e_polygon:
        for (Json::Value& body : document[worldjson::key::k_body])
        {
            if (row.object == ObjectKind::e_body)
            {
                objects.push_back(&body);
                continue;
            }
            for (Json::Value& fixture : body[worldjson::key::k_fixture])
            {
                const char* shape = row.object == ObjectKind::e_circle  ? worldjson::key::k_circle
                                    : row.object == ObjectKind::e_edge  ? worldjson::key::k_edge
                                    : row.object == ObjectKind::e_chain ? worldjson::key::k_chain
                                                                        : worldjson::key::k_polygon;
                if (row.object == ObjectKind::e_fixture)
                {
                    objects.push_back(&fixture);
                }
                else if (fixture.isMember(shape))
                {
                    objects.push_back(&fixture[shape]);
                }
            }
        }
        break;
    case ObjectKind::e_joint:
        for (Json::Value& joint : document[worldjson::key::k_joint])
        {
            if (row.Of(ObjectKind::e_joint,
                       worldjson::JointTypeOfKind(joint[worldjson::key::k_type].asCString())))
            {
                objects.push_back(&joint);
            }
        }
        break;
    case ObjectKind::e_loop:   // never written
    case ObjectKind::e_vector: // the members of vectors, not of objects
        break;
    }
    for (Json::Value* object : objects)
    {
        if (object->isMember(row.key))
        {
            return object;
        }
    }
    return row.written == worldjson::Written::e_unlessDefault && !objects.empty() ? objects[0]
                                                                                  : nullptr;
}

/// The messages of reading `document`.
std::string ReadMessages(const Json::Value& document)
{
    WorldJsonSerializer reader(false);
    std::string said;
    reader.SetMessageHandler([&said](const WorldJsonMessage& message)
                             { said += message.text + "\n"; });
    std::unique_ptr<b2World, worldjson::WorldDeleter> world(reader.ValueToWorld(document));
    return said;
}

/// Whether a line of `said` says that member `key` broke a limit ("\"key\" 5000 is outside 0 to
/// 1000", "... is negative", "... is below ...").
bool SaysLimitOf(const std::string& said, const char* key)
{
    std::istringstream lines(said);
    const std::string quoted = '"' + std::string(key) + '"';
    for (std::string line; std::getline(lines, line);)
    {
        const size_t at = line.find(quoted);
        if (at != std::string::npos && (line.find(" is outside ", at) != std::string::npos ||
                                        line.find(" is negative", at) != std::string::npos ||
                                        line.find(" is below ", at) != std::string::npos))
        {
            return true;
        }
    }
    return false;
}

TEST(FormatTables, TheReaderKeepsEveryMembersRangeToTheBit)
{
    WorldJsonSerializer writer(true);
    const std::unique_ptr<b2World, worldjson::WorldDeleter> world(sample_world::Make(writer));
    const Json::Value sample = writer.WorldToValue(world.get());
    int checked = 0;
    for (const MemberRow& row : worldjson::k_members)
    {
        const bool number = row.kind == worldjson::ValueKind::e_float ||
                            row.kind == worldjson::ValueKind::e_real ||
                            row.kind == worldjson::ValueKind::e_vector;
        if (!number || row.written == worldjson::Written::e_never)
        {
            continue;
        }
        for (const float bound : {row.range.low, row.range.high})
        {
            if (!std::isfinite(bound))
            {
                continue;
            }
            const float outside = std::nextafter(
                bound, bound == row.range.low ? -worldjson::k_unbounded : worldjson::k_unbounded);
            // At the bound the member keeps its limits; just outside, the reader says something
            // of it (a limit, or a rule that comes first: a prismatic limit above the other).
            for (const float number : {bound, outside})
            {
                Json::Value document = sample;
                Json::Value* object = ObjectOf(document, row);
                if (object == nullptr)
                {
                    continue;
                }
                Json::Value value = double(number);
                if (row.kind == worldjson::ValueKind::e_vector)
                {
                    value = Json::Value(Json::objectValue);
                    value[worldjson::key::k_x] = double(number);
                    value[worldjson::key::k_y] = 0;
                }
                (*object)[row.key] = value;
                const std::string said = ReadMessages(document);
                const bool ok = number == outside ? said.find('"' + std::string(row.key) + '"') !=
                                                        std::string::npos
                                                  : !SaysLimitOf(said, row.key);
                EXPECT_TRUE(ok) << "object " << int(row.object) << " \"" << row.key << "\" "
                                << number << ":\n"
                                << said;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0);
}

} // namespace
