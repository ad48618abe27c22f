// worldjson schema: a JSON Schema (2020-12) of the world format, made from the format's member
// and joint-kind tables (WorldJsonFormat.h), so that it follows every row they gain. It takes
// every document the library writes in plain form (without the comment after a body's "type")
// and refuses what the reader would report: a member that is not part of the format, a value of
// a kind the reader reads as missing, a number outside the reader's limits, a joint type the
// format does not have, a hex float that is not 8 uppercase digits.

#include "Options.h"
#include "WorldJsonFormat.h"

#include <box2d/box2d.h>
#include <json/json.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

namespace tool
{

namespace
{

using worldjson::JointKinds;
using worldjson::k_everyJointKind;
using worldjson::k_jointKinds;
using worldjson::k_members;
using worldjson::MemberRow;
using worldjson::ObjectKind;
using worldjson::Range;
using worldjson::ValueKind;
namespace key = worldjson::key;

Json::Value Ref(const char* name)
{
    Json::Value ref;
    ref["$ref"] = std::string("#/$defs/") + name;
    return ref;
}

Json::Value Types(std::initializer_list<const char*> names)
{
    Json::Value schema;
    for (const char* name : names)
    {
        schema["type"].append(name);
    }
    return schema;
}

/// A limit as the decimal that reads back to the reader's float.
double Limit(float value)
{
    char text[32];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    double result = 0.0;
    std::from_chars(text, end.ptr, result);
    return result;
}

/// A JSON number within `range` (booleans and null too, which the reader converts).
Json::Value Number(const Range& range, bool integer)
{
    Json::Value number;
    number["type"] = integer ? "integer" : "number";
    if (std::isfinite(range.low))
    {
        number["minimum"] = Limit(range.low);
    }
    if (std::isfinite(range.high))
    {
        number["maximum"] = Limit(range.high);
    }
    Json::Value schema;
    schema["anyOf"].append(number);
    schema["anyOf"].append(Types({"boolean", "null"}));
    return schema;
}

/// The float encoding: a number within the range, a boolean, null or a hex string.
Json::Value Float(const Range& range)
{
    Json::Value schema = Number(range, false);
    schema["anyOf"].append(Ref("hex"));
    return schema;
}

/// A vector: any integer (the zero vector), null, or an object of "x" and "y".
Json::Value Vector(const Range& range)
{
    Json::Value object;
    object["type"] = "object";
    object["properties"][key::k_x] = Float(range);
    object["properties"][key::k_y] = Float(range);
    object["additionalProperties"] = false;
    Json::Value schema;
    schema["anyOf"].append(Types({"integer", "null"}));
    schema["anyOf"].append(object);
    return schema;
}

/// How many points the reader takes in the vector list of a shape (others it skips).
void PointCount(ObjectKind object, Json::Value& array)
{
    switch (object)
    {
    case ObjectKind::e_chain:
        array["minItems"] = 2;
        break;
    case ObjectKind::e_loop:
        array["minItems"] = 3;
        break;
    case ObjectKind::e_polygon:
        array["minItems"] = 3;
        array["maxItems"] = b2_maxPolygonVertices;
        break;
    default:
        break;
    }
}

/// A vector list: an object of the arrays "x" and "y".
Json::Value Points(ObjectKind object, const Range& range)
{
    Json::Value array;
    array["type"] = "array";
    array["items"] = Float(range);
    PointCount(object, array);
    Json::Value schema;
    schema["type"] = "object";
    schema["properties"][key::k_x] = array;
    schema["properties"][key::k_y] = array;
    schema["required"].append(key::k_x);
    schema["required"].append(key::k_y);
    schema["additionalProperties"] = false;
    return schema;
}

/// The object a shape key or an array of objects holds.
const char* ObjectOf(const char* member)
{
    const std::string name = member;
    if (name == key::k_body)
    {
        return "body";
    }
    if (name == key::k_fixture)
    {
        return "fixture";
    }
    if (name == key::k_joint)
    {
        return "joint";
    }
    return member; // a shape: "circle", "edge", "loop", "chain", "polygon"
}

Json::Value ValueSchema(const MemberRow& row)
{
    switch (row.kind)
    {
    case ValueKind::e_float:
    case ValueKind::e_real:
        return Float(row.range);
    case ValueKind::e_int:
        return Number(row.range, true);
    case ValueKind::e_index:
        return Types({"integer"});
    case ValueKind::e_bool:
        return Types({"boolean", "number", "null"});
    case ValueKind::e_vector:
        return Vector(row.range);
    case ValueKind::e_points:
        return Points(row.object, row.range);
    case ValueKind::e_string:
        return Types({"string", "null"});
    case ValueKind::e_object:
        return Ref(ObjectOf(row.key));
    case ValueKind::e_array:
    {
        Json::Value array;
        array["type"] = "array";
        array["items"] = Ref(ObjectOf(row.key));
        return array;
    }
    }
    return Json::Value(Json::objectValue);
}

/// The members of `object` (of joints, those of every kind when `joints` is k_everyJointKind,
/// else those of that one kind alone) as "properties".
Json::Value Properties(ObjectKind object, JointKinds joints)
{
    Json::Value properties(Json::objectValue);
    for (const MemberRow& row : k_members)
    {
        const bool kindsMatch = object != ObjectKind::e_joint ||
                                (joints == k_everyJointKind ? row.joints == k_everyJointKind
                                                            : row.joints != k_everyJointKind &&
                                                                  (row.joints & joints) != 0);
        if (row.object == object && kindsMatch)
        {
            properties[row.key] = ValueSchema(row);
        }
    }
    return properties;
}

Json::Value ObjectSchema(ObjectKind object, const char* description)
{
    Json::Value schema;
    schema["description"] = description;
    schema["type"] = "object";
    schema["properties"] = Properties(object, 0);
    schema["additionalProperties"] = false;
    return schema;
}

/// A joint: the members of every joint, and those of the kind its "type" names. A joint
/// without "type" (one of a kind the format does not hold, as the writer writes it) has the
/// common members only.
Json::Value JointSchema()
{
    Json::Value schema;
    schema["description"] = "A joint: \"type\" names its kind, which gives its other members.";
    schema["type"] = "object";
    schema["properties"] = Properties(ObjectKind::e_joint, k_everyJointKind);
    Json::Value& type = schema["properties"][key::k_type];
    type = Json::Value(Json::objectValue);
    for (const auto& kind : k_jointKinds)
    {
        type["enum"].append(kind.name);
        Json::Value rule;
        rule["if"]["properties"][key::k_type]["const"] = kind.name;
        rule["if"]["required"].append(key::k_type);
        rule["then"]["properties"] = Properties(ObjectKind::e_joint, worldjson::JointBit(kind.type));
        schema["allOf"].append(rule);
    }
    schema["unevaluatedProperties"] = false;
    return schema;
}

Json::Value WorldSchema()
{
    Json::Value schema = ObjectSchema(ObjectKind::e_world, "");
    schema.removeMember("description");
    schema["$schema"] = "https://json-schema.org/draft/2020-12/schema";
    schema["$id"] = "https://worldjson.invalid/world-format.schema.json";
    schema["title"] = "Box2D world JSON document";
    schema["description"] =
        "A whole Box2D world as the worldjson library writes and reads it, in plain JSON "
        "(without the line comment after a body's \"type\"). Floats are JSON numbers or the 8 "
        "uppercase hexadecimal digits of their bits.";
    Json::Value& defs = schema["$defs"];
    defs["hex"]["description"] = "A float as the 8 uppercase hexadecimal digits of its bits.";
    defs["hex"]["type"] = "string";
    defs["hex"]["pattern"] = "^[0-9A-F]{8}$";
    defs["body"] = ObjectSchema(ObjectKind::e_body, "A body and its fixtures.");
    defs["fixture"] = ObjectSchema(
        ObjectKind::e_fixture, "A fixture: its shape under the key of the shape's kind.");
    defs[key::k_circle] = ObjectSchema(ObjectKind::e_circle, "A circle shape.");
    defs[key::k_edge] = ObjectSchema(ObjectKind::e_edge, "An edge shape.");
    defs[key::k_loop] =
        ObjectSchema(ObjectKind::e_loop, "A closed chain, without its first vertex again.");
    defs[key::k_chain] = ObjectSchema(ObjectKind::e_chain, "A chain shape.");
    defs[key::k_polygon] = ObjectSchema(ObjectKind::e_polygon, "A convex polygon shape.");
    defs["joint"] = JointSchema();
    return schema;
}

} // namespace

std::string WorldSchemaText()
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    return Json::writeString(builder, WorldSchema()) + "\n";
}

int SchemaCommand(const CommandLine&, Streams& io)
{
    io.out << WorldSchemaText();
    return e_success;
}

} // namespace tool
