// worldjson diff: compares two world files as worlds, member by member.

#include "Options.h"
#include "WorldFile.h"
#include "WorldJsonFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <ostream>
#include <set>
#include <unordered_map>
#include <vector>

namespace tool
{

namespace
{

namespace key = worldjson::key;

/// What the writer leaves out when a member holds its default, and that default as the writer
/// would write it.
struct OmittedMember
{
    const char* key;
    Json::Value value;
};

/// The JSON value the writer writes for the format's default `member`.
Json::Value DefaultValue(const worldjson::OmittedMember& member)
{
    switch (member.kind)
    {
    case worldjson::ValueKind::e_string:
        return Json::Value("");
    case worldjson::ValueKind::e_bool:
        return Json::Value(member.value != 0.0);
    case worldjson::ValueKind::e_float:
        // The float encoding writes 0 and 1 as integers.
        if (member.value != 0.0 && member.value != 1.0)
        {
            return Json::Value(member.value);
        }
        break;
    case worldjson::ValueKind::e_real:
        return Json::Value(member.value);
    case worldjson::ValueKind::e_int:
    case worldjson::ValueKind::e_index:
    case worldjson::ValueKind::e_vector: // the zero vector, written as 0
    case worldjson::ValueKind::e_points: // none of these has a default the writer leaves out at
    case worldjson::ValueKind::e_object:
    case worldjson::ValueKind::e_array:
        break;
    }
    return Json::Value(int(member.value));
}

const OmittedMember* FindOmitted(const char* key)
{
    static const std::vector<OmittedMember> s_omitted = []
    {
        std::vector<OmittedMember> members;
        for (const worldjson::OmittedMember* member : worldjson::AllOmittedMembers())
        {
            members.push_back({member->key, DefaultValue(*member)});
        }
        return members;
    }();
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
    for (const worldjson::MemberRow& row : worldjson::k_members)
    {
        if (row.Integer() && std::strcmp(row.key, key) == 0)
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
        zero[key::k_x] = 0;
        zero[key::k_y] = 0;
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

/// An entry of a list (a body, a fixture of a body, a joint): its place in the file and its
/// name, if it has one.
struct Entry
{
    const Json::Value* value;
    int position;
    bool named;
    std::string name;
};

/// The entries of `list` in file order, without the reader's skipped entries (null).
std::vector<Entry> Entries(const Json::Value* list)
{
    std::vector<Entry> entries;
    if (list == nullptr || !list->isArray())
    {
        return entries;
    }
    for (Json::ArrayIndex i = 0; i < list->size(); ++i)
    {
        const Json::Value& value = (*list)[i];
        if (value.isObject())
        {
            const Json::Value* name = value.find(key::k_name, key::k_name + sizeof key::k_name - 1);
            const bool named = name != nullptr && name->isString();
            entries.push_back({&value, int(i), named, named ? name->asString() : std::string()});
        }
    }
    return entries;
}

/// Which entry of B each entry of A stands for (-1: none; indices into the Entries vectors).
struct Pairing
{
    std::vector<int> aToB;
    std::vector<int> bToA;

    void Join(size_t i, size_t j)
    {
        aToB[i] = int(j);
        bToA[j] = int(i);
    }
};

/// Beyond this many entries added and removed, the longest common subsequence is not searched
/// further (its search takes memory in the square of that number): what is left pairs in order.
constexpr size_t k_maxAlignmentEdits = 2000;

/// The pairs (index into `a`, index into `b`) of a longest common subsequence of the two
/// sequences of keys, in order, by Myers' difference algorithm; only the common start and end
/// when they differ by more than k_maxAlignmentEdits entries.
std::vector<std::pair<size_t, size_t>> CommonSubsequence(const std::vector<int>& a,
                                                         const std::vector<int>& b)
{
    const long n = long(a.size());
    const long m = long(b.size());
    const long offset = n + m + 1;
    std::vector<long> furthest(size_t(2 * offset + 1), 0); // furthest x on each diagonal k
    std::vector<std::vector<long>> trace;                  // `furthest` before each round
    const auto snake = [&](long x, long y)
    {
        while (x < n && y < m && a[size_t(x)] == b[size_t(y)])
        {
            ++x;
            ++y;
        }
        return x;
    };
    long rounds = -1;
    for (long d = 0; d <= n + m && size_t(d) <= k_maxAlignmentEdits && rounds < 0; ++d)
    {
        trace.emplace_back(furthest.begin() + (offset - d), furthest.begin() + (offset + d + 1));
        for (long k = -d; k <= d; k += 2)
        {
            const bool down = k == -d || (k != d && furthest[size_t(offset + k - 1)] <
                                                        furthest[size_t(offset + k + 1)]);
            const long x0 =
                down ? furthest[size_t(offset + k + 1)] : furthest[size_t(offset + k - 1)] + 1;
            const long x = snake(x0, x0 - k);
            furthest[size_t(offset + k)] = x;
            if (x >= n && x - k >= m)
            {
                rounds = d;
                break;
            }
        }
    }
    std::vector<std::pair<size_t, size_t>> pairs;
    if (rounds < 0)
    {
        // Too far apart: the common start and end only.
        size_t start = 0;
        while (start < a.size() && start < b.size() && a[start] == b[start])
        {
            pairs.emplace_back(start, start);
            ++start;
        }
        size_t end = 0;
        while (end + start < a.size() && end + start < b.size() &&
               a[a.size() - 1 - end] == b[b.size() - 1 - end])
        {
            ++end;
        }
        for (size_t e = end; e-- > 0;)
        {
            pairs.emplace_back(a.size() - 1 - e, b.size() - 1 - e);
        }
        return pairs;
    }
    // Back from the end, round by round: each round's snake is a run of pairs.
    long x = n;
    long y = m;
    for (long d = rounds; d >= 0; --d)
    {
        const std::vector<long>& before = trace[size_t(d)]; // diagonals -d..d, at before[k + d]
        const auto at = [&](long diagonal) { return before[size_t(diagonal + d)]; };
        const long k = x - y;
        long previousX = 0;
        long previousY = 0;
        long snakeX = 0; // where this round's snake starts
        if (d > 0)
        {
            const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
            const long previousK = down ? k + 1 : k - 1;
            previousX = at(previousK);
            previousY = previousX - previousK;
            snakeX = down ? previousX : previousX + 1;
        }
        while (x > snakeX)
        {
            --x;
            --y;
            pairs.emplace_back(size_t(x), size_t(y));
        }
        x = previousX;
        y = previousY;
    }
    std::reverse(pairs.begin(), pairs.end());
    return pairs;
}

/// Pairs the entries of `a` and `b`, whose contents are `keysA` and `keysB` (equal keys:
/// equal entries). Entries pair by name where both lists have it (the k-th of a name in A
/// with the k-th in B). The others align as sequences: those of a longest common
/// subsequence of their contents pair, then an entry left in A with one of the same content
/// left in B (it moved), then those left right after the same pair in order (an entry
/// changed). So
/// one entry added, removed or moved is one difference wherever it is.
Pairing Pair(const std::vector<Entry>& a, const std::vector<Entry>& b,
             const std::vector<int>& keysA, const std::vector<int>& keysB)
{
    Pairing pairing{std::vector<int>(a.size(), -1), std::vector<int>(b.size(), -1)};
    std::map<std::string, std::vector<size_t>> namedInA;
    for (size_t i = a.size(); i-- > 0;)
    {
        if (a[i].named)
        {
            namedInA[a[i].name].push_back(i); // last first, so that back() is the first
        }
    }
    for (size_t j = 0; j < b.size(); ++j)
    {
        const auto it = b[j].named ? namedInA.find(b[j].name) : namedInA.end();
        if (it != namedInA.end() && !it->second.empty())
        {
            pairing.Join(it->second.back(), j);
            it->second.pop_back();
        }
    }
    // The others, as two sequences of contents.
    std::vector<size_t> restA;
    std::vector<size_t> restB;
    std::vector<int> contentA;
    std::vector<int> contentB;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (pairing.aToB[i] < 0)
        {
            restA.push_back(i);
            contentA.push_back(keysA[i]);
        }
    }
    for (size_t j = 0; j < b.size(); ++j)
    {
        if (pairing.bToA[j] < 0)
        {
            restB.push_back(j);
            contentB.push_back(keysB[j]);
        }
    }
    const std::vector<std::pair<size_t, size_t>> common = CommonSubsequence(contentA, contentB);
    for (const auto& [p, q] : common)
    {
        pairing.Join(restA[p], restB[q]);
    }
    // Moves: an entry of A left over with one of B of the same content.
    std::map<int, std::deque<size_t>> leftInB;
    for (size_t q = 0; q < restB.size(); ++q)
    {
        if (pairing.bToA[restB[q]] < 0)
        {
            leftInB[contentB[q]].push_back(q);
        }
    }
    for (size_t p = 0; p < restA.size(); ++p)
    {
        const auto it = leftInB.find(contentA[p]);
        if (pairing.aToB[restA[p]] < 0 && it != leftInB.end() && !it->second.empty())
        {
            pairing.Join(restA[p], restB[it->second.front()]);
            it->second.pop_front();
        }
    }
    // Changes: the entries left right after the same pair (or at the start) in both lists pair
    // in order, whatever their names.
    std::map<int, std::vector<size_t>> afterInA; // by the A index of the pair before them
    std::map<int, std::vector<size_t>> afterInB;
    int before = -1;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (pairing.aToB[i] >= 0)
        {
            before = int(i);
        }
        else
        {
            afterInA[before].push_back(i);
        }
    }
    before = -1;
    for (size_t j = 0; j < b.size(); ++j)
    {
        if (pairing.bToA[j] >= 0)
        {
            before = pairing.bToA[j];
        }
        else
        {
            afterInB[before].push_back(j);
        }
    }
    for (const auto& [pair, entriesA] : afterInA)
    {
        const auto it = afterInB.find(pair);
        for (size_t k = 0; it != afterInB.end() && k < entriesA.size() && k < it->second.size();
             ++k)
        {
            pairing.Join(entriesA[k], it->second[k]);
        }
    }
    return pairing;
}

/// The pairs (indices into A) whose entries moved, by their places among the entries read: a
/// pair that kept its place did not; of the others, those that keep their order with every
/// such pair and with each other in a longest such run did not either (they only shifted as
/// entries were added or removed before them).
std::vector<bool> Moved(const Pairing& pairing)
{
    const size_t size = pairing.aToB.size();
    std::vector<bool> moved(size, false);
    std::vector<int> kept; // the places of the pairs that kept them, in order
    for (size_t i = 0; i < size; ++i)
    {
        if (pairing.aToB[i] == int(i))
        {
            kept.push_back(int(i));
        }
    }
    std::vector<size_t> pairs; // the others that keep their order with those, in A's order
    for (size_t i = 0; i < size; ++i)
    {
        if (pairing.aToB[i] < 0)
        {
            continue;
        }
        const int from = int(i);
        const int to = pairing.aToB[i];
        if (from == to)
        {
            continue;
        }
        // Crossing a kept place between its two places changes its order with that pair.
        const auto first = std::upper_bound(kept.begin(), kept.end(), std::min(from, to));
        if (first != kept.end() && *first < std::max(from, to))
        {
            moved[i] = true;
            continue;
        }
        pairs.push_back(i);
    }
    // A longest run of them in increasing order in B, by patience sorting.
    const auto placeInB = [&](size_t k) { return pairing.aToB[pairs[k]]; };
    std::vector<size_t> tails;                            // index into pairs of each run's end
    std::vector<size_t> previous(pairs.size(), SIZE_MAX); // the element before it in its run
    for (size_t k = 0; k < pairs.size(); ++k)
    {
        const auto it = std::lower_bound(tails.begin(), tails.end(), placeInB(k),
                                         [&](size_t t, int value) { return placeInB(t) < value; });
        if (it != tails.begin())
        {
            previous[k] = *(it - 1);
        }
        if (it == tails.end())
        {
            tails.push_back(k);
        }
        else
        {
            *it = k;
        }
    }
    std::vector<bool> inRun(pairs.size(), false);
    for (size_t k = tails.empty() ? SIZE_MAX : tails.back(); k != SIZE_MAX; k = previous[k])
    {
        inRun[k] = true;
    }
    for (size_t k = 0; k < pairs.size(); ++k)
    {
        moved[pairs[k]] = !inRun[k];
    }
    return moved;
}

/// One difference, as a line of text or an object of --json.
struct Change
{
    enum Kind
    {
        e_changed, ///< a member: `path`, `a`, `b` (null: absent)
        e_moved,   ///< an entry: `list`, `name`, `from`, `to`
        e_added,   ///< an entry of B only: `to`
        e_removed, ///< an entry of A only: `from`
    };
    Kind kind;
    std::string path;             ///< e_changed: the member; otherwise the list holding the entry
    const char* entry = nullptr;  ///< "body", "fixture", "joint"
    const Entry* named = nullptr; ///< the entry, for its name
    const Json::Value* a = nullptr;
    const Json::Value* b = nullptr;
    int from = -1;
    int to = -1;
    std::string detail; ///< e_changed: what the values refer to, where the numbers mislead
};

/// The version of the --json report's shape; a change to it that a script could trip on gets
/// a new one.
constexpr int k_jsonVersion = 1;

/// A member's value for --json: every float as the number of its shortest text.
Json::Value JsonValue(const Json::Value& value)
{
    switch (value.type())
    {
    case Json::realValue:
        return Json::Value(std::strtod(FormatFloat(value.asFloat()).c_str(), nullptr));
    case Json::arrayValue:
    {
        Json::Value list(Json::arrayValue);
        for (const Json::Value& element : value)
        {
            list.append(JsonValue(element));
        }
        return list;
    }
    case Json::objectValue:
    {
        Json::Value object(Json::objectValue);
        for (const std::string& name : value.getMemberNames())
        {
            object[name] = JsonValue(value[name]);
        }
        return object;
    }
    default:
        return value;
    }
}

class Comparison
{
public:
    explicit Comparison(double tolerance) : m_tolerance(tolerance) {}

    /// Compares two whole worlds.
    void CompareWorlds(const Json::Value& a, const Json::Value& b)
    {
        m_bodiesA = Entries(a.find(key::k_body, key::k_body + sizeof key::k_body - 1));
        m_bodiesB = Entries(b.find(key::k_body, key::k_body + sizeof key::k_body - 1));
        m_bodies = Pair(m_bodiesA, m_bodiesB, Keys(m_bodiesA, false), Keys(m_bodiesB, false));
        m_jointsA = Entries(a.find(key::k_joint, key::k_joint + sizeof key::k_joint - 1));
        m_jointsB = Entries(b.find(key::k_joint, key::k_joint + sizeof key::k_joint - 1));
        m_joints = Pair(m_jointsA, m_jointsB, Keys(m_jointsA, true), Keys(m_jointsB, false));
        CompareObjects(a, b, std::string(), Skip::e_lists);
        CompareLists(m_bodiesA, m_bodiesB, m_bodies, "", key::k_body);
        CompareLists(m_jointsA, m_jointsB, m_joints, "", key::k_joint);
    }

    std::vector<Change> m_changes;

private:
    /// The contents of `entries` as numbers, equal for equal entries of either file. A joint
    /// of A (`jointsOfA`) counts its bodies by the places of the bodies of B they pair with.
    std::vector<int> Keys(const std::vector<Entry>& entries, bool jointsOfA)
    {
        std::vector<int> keys;
        keys.reserve(entries.size());
        for (const Entry& entry : entries)
        {
            Json::Value value = *entry.value;
            for (const char* reference : {key::k_bodyA, key::k_bodyB})
            {
                if (jointsOfA && value.isMember(reference) && value[reference].isIntegral())
                {
                    value[reference] =
                        PairedPosition(m_bodiesA, m_bodiesB, m_bodies, value[reference].asInt());
                }
            }
            const auto [it, added] =
                m_keys.emplace(Json::writeString(m_compact, value), int(m_keys.size()));
            keys.push_back(it->second);
        }
        return keys;
    }

    enum class Skip
    {
        e_nothing,
        e_lists, ///< the world's "body" and "joint", compared as lists
        e_fixtures,
    };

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
                CompareObjects(*a, *b, path, Skip::e_nothing);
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
            Changed(path, a, b);
        }
    }

    void Changed(const std::string& path, const Json::Value* a, const Json::Value* b)
    {
        Change change{Change::e_changed, path, nullptr, nullptr, nullptr, nullptr, -1, -1, {}};
        change.a = a;
        change.b = b;
        m_changes.push_back(change);
    }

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

    static const Json::Value* Member(const Json::Value& object, const std::string& name)
    {
        return object.find(name.data(), name.data() + name.size());
    }

    void CompareObjects(const Json::Value& a, const Json::Value& b, const std::string& path,
                        Skip skip)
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
            if ((skip == Skip::e_lists && (name == key::k_body || name == key::k_joint)) ||
                (skip == Skip::e_fixtures && name == key::k_fixture))
            {
                continue;
            }
            const std::string member = path.empty() ? name : path + "." + name;
            const Json::Value* valueA = Member(a, name);
            const Json::Value* valueB = Member(b, name);
            if (name == key::k_polygon && valueA != nullptr && valueB != nullptr)
            {
                ComparePolygons(*valueA, *valueB, member);
            }
            else
            {
                Compare(valueA, valueB, member, name.c_str());
            }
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

    /// A polygon's vertices form a ring that the reader may start at another vertex: B's ring
    /// is turned to A's start (the turn that matches the most vertices, none on a tie) so that a
    /// changed vertex is reported at its own index.
    void ComparePolygons(const Json::Value& a, const Json::Value& b, const std::string& path)
    {
        const auto coordinates = [](const Json::Value& polygon, const char* axis)
        {
            const Json::Value* vertices =
                polygon.isObject()
                    ? polygon.find(key::k_vertices, key::k_vertices + sizeof key::k_vertices - 1)
                    : nullptr;
            const Json::Value* list =
                vertices != nullptr && vertices->isObject() ? Member(*vertices, axis) : nullptr;
            return list != nullptr && list->isArray() ? list : nullptr;
        };
        const Json::Value* ax = coordinates(a, key::k_x);
        const Json::Value* ay = coordinates(a, key::k_y);
        const Json::Value* bx = coordinates(b, key::k_x);
        const Json::Value* by = coordinates(b, key::k_y);
        const Json::ArrayIndex n = ax != nullptr ? ax->size() : 0;
        if (n == 0 || ay == nullptr || bx == nullptr || by == nullptr || ay->size() != n ||
            bx->size() != n || by->size() != n)
        {
            Compare(&a, &b, path, key::k_polygon);
            return;
        }
        Json::ArrayIndex bestTurn = 0;
        int bestMatches = -1;
        for (Json::ArrayIndex turn = 0; turn < n; ++turn)
        {
            int matches = 0;
            for (Json::ArrayIndex i = 0; i < n; ++i)
            {
                const Json::ArrayIndex j = (i + turn) % n;
                matches +=
                    Equal(&(*ax)[i], &(*bx)[j], key::k_x) && Equal(&(*ay)[i], &(*by)[j], key::k_y);
            }
            if (matches > bestMatches)
            {
                bestMatches = matches;
                bestTurn = turn;
            }
        }
        if (bestTurn == 0)
        {
            Compare(&a, &b, path, key::k_polygon);
            return;
        }
        Json::Value turned = b;
        for (Json::ArrayIndex i = 0; i < n; ++i)
        {
            turned[key::k_vertices][key::k_x][i] = (*bx)[(i + bestTurn) % n];
            turned[key::k_vertices][key::k_y][i] = (*by)[(i + bestTurn) % n];
        }
        m_kept.push_back(std::move(turned)); // changes point into it
        Compare(&a, &m_kept.back(), path, key::k_polygon);
    }

    /// The entries of two lists, paired: moved, added and removed entries, then each pair's
    /// members. `path` is the list's owner ("" or "body[2]"), `entry` its entries' kind.
    void CompareLists(const std::vector<Entry>& a, const std::vector<Entry>& b,
                      const Pairing& pairing, const std::string& path, const char* entry)
    {
        const std::vector<bool> moved = Moved(pairing);
        for (size_t i = 0; i < a.size(); ++i)
        {
            Change change{Change::e_removed, path,          entry, &a[i], nullptr,
                          nullptr,           a[i].position, -1,    {}};
            change.entry = entry;
            change.named = &a[i];
            change.from = a[i].position;
            if (pairing.aToB[i] >= 0)
            {
                change.kind = Change::e_moved;
                change.to = b[size_t(pairing.aToB[i])].position;
            }
            if (pairing.aToB[i] < 0 || moved[i])
            {
                m_changes.push_back(change);
            }
        }
        for (size_t j = 0; j < b.size(); ++j)
        {
            if (pairing.bToA[j] < 0)
            {
                Change change{Change::e_added, path, entry,         &b[j], nullptr,
                              nullptr,         -1,   b[j].position, {}};
                change.entry = entry;
                change.named = &b[j];
                change.to = b[j].position;
                m_changes.push_back(change);
            }
        }
        for (size_t i = 0; i < a.size(); ++i)
        {
            if (pairing.aToB[i] >= 0)
            {
                CompareEntries(a[i], b[size_t(pairing.aToB[i])],
                               (path.empty() ? "" : path + ".") + entry + "[" +
                                   std::to_string(a[i].position) + "]",
                               entry);
            }
        }
    }

    void CompareEntries(const Entry& a, const Entry& b, const std::string& path, const char* entry)
    {
        if (std::strcmp(entry, key::k_body) == 0)
        {
            CompareObjects(*a.value, *b.value, path, Skip::e_fixtures);
            std::vector<Entry> fixturesA =
                Entries(a.value->find(key::k_fixture, key::k_fixture + sizeof key::k_fixture - 1));
            std::vector<Entry> fixturesB =
                Entries(b.value->find(key::k_fixture, key::k_fixture + sizeof key::k_fixture - 1));
            m_fixtureLists.push_back(std::move(fixturesA));
            const std::vector<Entry>& listA = m_fixtureLists.back();
            m_fixtureLists.push_back(std::move(fixturesB));
            const std::vector<Entry>& listB = m_fixtureLists.back();
            CompareLists(listA, listB, Pair(listA, listB, Keys(listA, false), Keys(listB, false)),
                         path, key::k_fixture);
            return;
        }
        if (std::strcmp(entry, key::k_joint) != 0)
        {
            CompareObjects(*a.value, *b.value, path, Skip::e_nothing);
            return;
        }
        // A joint's indices refer to entries that may have other places in B: they are equal
        // when they refer to paired entries.
        Json::Value joint = *b.value;
        struct Reference
        {
            const char* key;
            const std::vector<Entry>& listA;
            const std::vector<Entry>& listB;
            const Pairing& pairing;
        };
        const Reference references[] = {{key::k_bodyA, m_bodiesA, m_bodiesB, m_bodies},
                                        {key::k_bodyB, m_bodiesA, m_bodiesB, m_bodies},
                                        {key::k_joint1, m_jointsA, m_jointsB, m_joints},
                                        {key::k_joint2, m_jointsA, m_jointsB, m_joints}};
        for (const Reference& reference : references)
        {
            const Json::Value* indexA =
                a.value->find(reference.key, reference.key + std::strlen(reference.key));
            const Json::Value* indexB =
                b.value->find(reference.key, reference.key + std::strlen(reference.key));
            if (indexA == nullptr || indexB == nullptr || !indexA->isIntegral() ||
                !indexB->isIntegral())
            {
                continue;
            }
            const int paired = PairedPosition(reference.listA, reference.listB, reference.pairing,
                                              indexA->asInt());
            if (paired != indexB->asInt() || paired < 0)
            {
                // Another entry, whatever the numbers say.
                Changed(path + "." + reference.key, indexA, indexB);
                m_changes.back().detail =
                    paired >= 0 ? "A's " + std::to_string(indexA->asInt()) + " is B's " +
                                      std::to_string(paired)
                                : "A's " + std::to_string(indexA->asInt()) + " is not in B";
            }
            joint[reference.key] = *indexA; // compared here
        }
        m_kept.push_back(std::move(joint));
        CompareObjects(*a.value, m_kept.back(), path, Skip::e_nothing);
    }

    /// The position in B of the entry paired with A's entry at `position`; -1 for none.
    static int PairedPosition(const std::vector<Entry>& a, const std::vector<Entry>& b,
                              const Pairing& pairing, int position)
    {
        const auto it = std::lower_bound(a.begin(), a.end(), position,
                                         [](const Entry& e, int p) { return e.position < p; });
        if (it == a.end() || it->position != position)
        {
            return -1;
        }
        const int j = pairing.aToB[size_t(it - a.begin())];
        return j >= 0 ? b[size_t(j)].position : -1;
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

    double m_tolerance;
    std::unordered_map<std::string, int> m_keys; ///< the number of each content seen
    Json::StreamWriterBuilder m_compact = []
    {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        builder["commentStyle"] = "None";
        return builder;
    }();
    std::vector<Entry> m_bodiesA, m_bodiesB, m_jointsA, m_jointsB;
    Pairing m_bodies, m_joints;
    std::deque<std::vector<Entry>> m_fixtureLists; ///< stable: changes point into them
    std::deque<Json::Value> m_kept;                ///< values made for the comparison
};

/// "body \"crate\"" or "body"; "body[2].fixture \"rim\"".
std::string EntryText(const Change& change)
{
    std::string text = change.path.empty() ? change.entry : change.path + "." + change.entry;
    if (change.named->named)
    {
        text += " " + Quoted(change.named->name);
    }
    return text;
}

void PrintText(const std::vector<Change>& changes, std::ostream& out)
{
    for (const Change& change : changes)
    {
        switch (change.kind)
        {
        case Change::e_changed:
            out << change.path << ": " << ValueText(change.a) << " -> " << ValueText(change.b)
                << (change.detail.empty() ? "" : " (" + change.detail + ")") << '\n';
            break;
        case Change::e_moved:
            out << EntryText(change) << " moved from " << change.from << " to " << change.to
                << '\n';
            break;
        case Change::e_added:
            out << EntryText(change) << " added at " << change.to << '\n';
            break;
        case Change::e_removed:
            out << EntryText(change) << " removed from " << change.from << '\n';
            break;
        }
    }
}

void PrintJson(const std::vector<Change>& changes, std::ostream& out)
{
    static const char* const s_kinds[] = {"changed", "moved", "added", "removed"};
    Json::Value result(Json::objectValue);
    result["equal"] = changes.empty();
    Json::Value& list = result["differences"] = Json::Value(Json::arrayValue);
    for (const Change& change : changes)
    {
        Json::Value item(Json::objectValue);
        item["change"] = s_kinds[change.kind];
        if (change.kind == Change::e_changed)
        {
            item["path"] = change.path;
            item["a"] = change.a != nullptr ? JsonValue(*change.a) : Json::Value();
            item["b"] = change.b != nullptr ? JsonValue(*change.b) : Json::Value();
            item["detail"] = change.detail.empty() ? Json::Value() : Json::Value(change.detail);
        }
        else
        {
            item["entry"] = change.entry;
            item["in"] = change.path.empty() ? Json::Value() : Json::Value(change.path);
            item["name"] = change.named->named ? Json::Value(change.named->name) : Json::Value();
            item["from"] = change.from >= 0 ? Json::Value(change.from) : Json::Value();
            item["to"] = change.to >= 0 ? Json::Value(change.to) : Json::Value();
        }
        list.append(item);
    }
    result["version"] = k_jsonVersion;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["commentStyle"] = "None"; // the writer's "//dynamic" after a type is no JSON
    out << Json::writeString(builder, result) << '\n';
}

} // namespace

int DiffCommand(const CommandLine& line, Streams& io)
{
    if (line.m_operands[0] == k_standardStream && line.m_operands[1] == k_standardStream)
    {
        return UsageError("diff", "A and B cannot both be the standard input", io);
    }
    double tolerance = 0.0;
    std::string error;
    if (!line.Float("--tolerance", 0.0, true, HUGE_VAL, 0.0, &tolerance, error))
    {
        return UsageError("diff", error, io);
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
    Comparison comparison(tolerance);
    comparison.CompareWorlds(documentA, documentB);
    if (line.Has("--json"))
    {
        PrintJson(comparison.m_changes, io.out);
    }
    else
    {
        PrintText(comparison.m_changes, io.out);
    }
    // As diff(1): trouble, and not a difference, when the results could not be written.
    if (!io.out.flush())
    {
        io.err << "worldjson: " << StandardOutputFailure(io) << '\n';
        return e_usage;
    }
    return comparison.m_changes.empty() ? e_success : e_problem;
}

} // namespace tool
