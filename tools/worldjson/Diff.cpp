// worldjson diff: compares two world files as worlds, member by member.

#include "Options.h"
#include "WorldFile.h"

#include <cmath>
#include <cstring>
#include <ostream>
#include <set>

namespace tool
{

namespace
{

const char k_help[] = R"help(Usage: worldjson diff A B [--tolerance T]

Reads the world files A and B ("-" is the standard input) and compares them as worlds:
the world's members, then the bodies by their place in the file with their fixtures,
then the joints by their place. Each difference is one line with its path and the two
values, as the file's members name them:
  body[3].fixture[0].friction: 0.2 -> 0.3
A member a file leaves out counts as its default; "(none)" stands for an entry or member
that one world lacks. The files' float modes and layout do not matter. Where the reader
skipped an entry, fixtures and joints are numbered among those it read.

Options:
  --tolerance T  floats that differ by at most T (absolute, at least 0) count as equal;
                 without it floats compare exactly
  --help         shows this help

Exit status: 0 when the worlds are equal, 1 when they differ, 2 for a bad command line
or a file that could not be read.
)help";

const CommandDef k_command = {"diff", k_help, {{"--tolerance", true}}, 2, 2};

/// What the writer leaves out when a member holds its default, and that default.
struct OmittedMember
{
    const char* key;
    Json::Value value;
};

const OmittedMember* FindOmitted(const char* key)
{
    static const OmittedMember s_omitted[] = {
        {"name", ""},
        {"linearDamping", 0},
        {"angularDamping", 0},
        {"gravityScale", 1},
        {"bullet", false},
        {"allowSleep", true},
        {"awake", false},
        {"active", true},
        {"fixedRotation", false},
        {"massData-mass", 0},
        {"massData-center", 0},
        {"massData-I", 0},
        {"restitution", 0},
        {"friction", 0},
        {"density", 0},
        {"sensor", false},
        {"filter-categoryBits", 1},
        {"filter-maskBits", 65535},
        {"filter-groupIndex", 0},
        {"collideConnected", false},
        {"hasVertex0", false},
        {"hasVertex3", false},
        {"oneSided", false},
        {"hasPrevVertex", false},
        {"hasNextVertex", false},
    };
    for (const OmittedMember& member : s_omitted)
    {
        if (std::strcmp(member.key, key) == 0)
        {
            return &member;
        }
    }
    return nullptr;
}

/// Members that hold integers (types, filter bits, indices), which no tolerance applies to.
bool IsIntegerMember(const char* key)
{
    static const char* const s_keys[] = {"type",
                                         "filter-categoryBits",
                                         "filter-maskBits",
                                         "filter-groupIndex",
                                         "bodyA",
                                         "bodyB",
                                         "joint1",
                                         "joint2"};
    for (const char* name : s_keys)
    {
        if (std::strcmp(name, key) == 0)
        {
            return true;
        }
    }
    return false;
}

bool IsNumber(const Json::Value& value)
{
    return value.type() == Json::intValue || value.type() == Json::uintValue ||
           value.type() == Json::realValue;
}

/// A vector member the writer wrote as the integer 0 compares as the object it stands for.
const Json::Value& ZeroVector()
{
    static const Json::Value s_zero = []
    {
        Json::Value zero;
        zero["x"] = 0;
        zero["y"] = 0;
        return zero;
    }();
    return s_zero;
}

std::string ValueText(const Json::Value* value)
{
    if (value == nullptr)
    {
        return "(none)";
    }
    switch (value->type())
    {
    case Json::intValue:
    case Json::uintValue:
        return value->asString();
    case Json::realValue:
        // Every float of a world is a single-precision value widened to double.
        return FormatFloat(value->asFloat());
    case Json::booleanValue:
        return value->asBool() ? "true" : "false";
    case Json::stringValue:
        return Quoted(value->asString());
    case Json::arrayValue:
        return "[...]";
    case Json::objectValue:
        return "{...}";
    default:
        return "(none)";
    }
}

class Comparison
{
public:
    Comparison(std::ostream& out, double tolerance) : m_out(out), m_tolerance(tolerance) {}

    /// Compares `a` and `b` (null: absent) at `path`, whose last member name is `key`.
    void Compare(const Json::Value* a, const Json::Value* b, const std::string& path,
                 const char* key)
    {
        a = Present(a, key);
        b = Present(b, key);
        if (a != nullptr && b != nullptr)
        {
            if (a->isObject() && IsNumber(*b) && b->asDouble() == 0.0)
            {
                b = &ZeroVector();
            }
            if (b->isObject() && IsNumber(*a) && a->asDouble() == 0.0)
            {
                a = &ZeroVector();
            }
            if (a->isObject() && b->isObject())
            {
                CompareObjects(*a, *b, path);
                return;
            }
            if (a->isArray() && b->isArray())
            {
                CompareArrays(*a, *b, path, key);
                return;
            }
        }
        if (!Equal(a, b, key))
        {
            m_out << path << ": " << ValueText(a) << " -> " << ValueText(b) << '\n';
            ++m_differences;
        }
    }

    int m_differences = 0;

private:
    /// The value, its default when the writer left it out, or null when it is absent.
    static const Json::Value* Present(const Json::Value* value, const char* key)
    {
        if (value != nullptr && !value->isNull())
        {
            return value;
        }
        const OmittedMember* omitted = FindOmitted(key);
        return omitted != nullptr ? &omitted->value : nullptr;
    }

    void CompareObjects(const Json::Value& a, const Json::Value& b, const std::string& path)
    {
        std::set<std::string> keys;
        for (const Json::Value* object : {&a, &b})
        {
            for (const std::string& name : object->getMemberNames())
            {
                keys.insert(name);
            }
        }
        for (const std::string& name : keys)
        {
            Compare(a.find(name.data(), name.data() + name.size()),
                    b.find(name.data(), name.data() + name.size()),
                    path.empty() ? name : path + "." + name, name.c_str());
        }
    }

    void CompareArrays(const Json::Value& a, const Json::Value& b, const std::string& path,
                       const char* key)
    {
        const Json::ArrayIndex size = std::max(a.size(), b.size());
        for (Json::ArrayIndex i = 0; i < size; ++i)
        {
            Compare(i < a.size() ? &a[i] : nullptr, i < b.size() ? &b[i] : nullptr,
                    path + "[" + std::to_string(i) + "]", key);
        }
    }

    bool Equal(const Json::Value* a, const Json::Value* b, const char* key) const
    {
        if (a == nullptr || b == nullptr)
        {
            return a == b;
        }
        if (IsNumber(*a) && IsNumber(*b))
        {
            const double x = a->asDouble();
            const double y = b->asDouble();
            if (x == y || (std::isnan(x) && std::isnan(y)))
            {
                return true;
            }
            return m_tolerance > 0.0 && !IsIntegerMember(key) && std::fabs(x - y) <= m_tolerance;
        }
        return *a == *b;
    }

    std::ostream& m_out;
    double m_tolerance;
};

} // namespace

int DiffCommand(const Arguments& args, Streams& io)
{
    CommandLine line;
    if (const std::optional<int> done = ParseCommand(k_command, args, io, line))
    {
        return *done;
    }
    if (line.m_operands[0] == k_standardStream && line.m_operands[1] == k_standardStream)
    {
        return UsageError(k_command.name, "A and B cannot both be the standard input", io);
    }
    double tolerance = 0.0;
    std::string error;
    if (!line.Float("--tolerance", 0.0, true, HUGE_VAL, 0.0, &tolerance, error))
    {
        return UsageError(k_command.name, error, io);
    }
    const std::unique_ptr<WorldFile> a = ReadQuietly(line.m_operands[0], true, io);
    if (!a->IsRead())
    {
        return e_usage;
    }
    const std::unique_ptr<WorldFile> b = ReadQuietly(line.m_operands[1], true, io);
    if (!b->IsRead())
    {
        return e_usage;
    }
    const Json::Value documentA = DocumentInFileOrder(*a);
    const Json::Value documentB = DocumentInFileOrder(*b);
    Comparison comparison(io.out, tolerance);
    comparison.Compare(&documentA, &documentB, std::string(), "");
    return comparison.m_differences == 0 ? e_success : e_problem;
}

} // namespace tool
