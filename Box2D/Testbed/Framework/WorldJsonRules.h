// The reader's rules: how a member of each JSON kind reads (the float encoding, vectors, vector
// lists, booleans and integers as jsoncpp converts them), what a member of the wrong kind, one
// that is not part of the format or one that is not used says, and the limits every number must
// keep for Box2D to build and step it, with the texts that say which one is broken. Written once,
// over a document view (WorldJsonDocument.h): the reader reads jsoncpp's tree and simdjson's DOM
// through the same Entry. Internal to the world JSON library; not installed.

#ifndef WORLD_JSON_RULES_H
#define WORLD_JSON_RULES_H

#include "WorldJsonDocument.h"
#include "WorldJsonSerializer.h"

#include <box2d/box2d.h>

#include <initializer_list>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace worldjson::reader
{

/// Decodes 8 uppercase hexadecimal digits (later characters ignored) into a float's bit
/// pattern, most significant digit first. False when the text does not start with them.
///
/// All 8 characters are checked and converted at once, one per byte of a 64-bit word: a byte
/// is a digit when it is 0x30 to 0x39 or 0x41 to 0x46, which adding 0x80 minus each bound shows
/// in the byte's top bit (a byte of 0x80 or more is rejected first, so no sum carries into the
/// next byte).
bool BitsFromHex(const char* begin, const char* end, float* result);

/// The shortest text that reads back as `value`.
std::string RealText(double value);
/// Whether [begin, end) is well-formed UTF-8: no stray or missing continuation byte, no
/// overlong form, no surrogate (an escape of a lone one comes through as one) and nothing
/// beyond U+10FFFF.
bool IsUtf8(const char* begin, const char* end);

/// `key` with quotes, backslashes and control characters escaped as in JSON, so that a message
/// naming it stays one line.
std::string Printable(const std::string& key);

/// `name` in quotes, as messages name a member: "\"massData-I\"".
inline std::string Quote(const std::string& name)
{
    return '"' + name + '"';
}

/// "<prefix><index>" in `text`, which keeps its buffer from one entry to the next.
const std::string& Place(std::string& text, size_t prefixLength, Json::ArrayIndex index);

/// What reading one value of the float encoding found.
enum class FloatRead
{
    e_float, ///< a number, a boolean or a hex string
    e_null,
    e_wrong,    ///< another kind, or a string that is not a hex float
    e_trailing, ///< a hex string with more after its 8 digits, which is not read
};

/// Reads one value of the float encoding into `result` (null: 0).
template <typename View> FloatRead ReadFloat(typename View::Value value, float* result)
{
    // Strings first: the hex mode's every float.
    const char* begin = nullptr;
    const char* end = nullptr;
    if (View::GetString(value, &begin, &end))
    {
        if (!BitsFromHex(begin, end, result))
        {
            return FloatRead::e_wrong;
        }
        return end - begin == 8 ? FloatRead::e_float : FloatRead::e_trailing;
    }
    const Scalar scalar = View::ScalarOf(value);
    switch (scalar.type)
    {
    case Json::nullValue:
        *result = 0.0f;
        return FloatRead::e_null;
    case Json::stringValue: // without text
    case Json::arrayValue:
    case Json::objectValue:
        return FloatRead::e_wrong;
    default:
        *result = ScalarRules::AsFloat(scalar); // numbers and booleans
        return FloatRead::e_float;
    }
}

/// Converts one value of the float encoding: a number, a boolean, null (0) or a hex string of
/// 8 digits. False for other kinds and other strings (of which those that begin with 8 digits
/// still give their value).
template <typename View> bool FloatFrom(typename View::Value value, float* result)
{
    const FloatRead read = ReadFloat<View>(value, result);
    return read == FloatRead::e_float || read == FloatRead::e_null;
}

template <typename View> const char* FloatProblem(typename View::Value value)
{
    return View::Type(value) == Json::stringValue ? "is not 8 uppercase hexadecimal digits"
                                                  : "is not a number";
}

/// Calls `visit(element, index)` for the elements of `array` from index 0 up to its first
/// missing or null element, walking the array once instead of looking each index up. Returns
/// the index it stopped at. `prefetch` as View::Elements has it.
template <typename View, typename Visit>
Json::ArrayIndex ForEachElement(typename View::Value array, Visit visit, bool prefetch = false)
{
    Json::ArrayIndex index = 0;
    View::Elements(
        array,
        [&](Json::ArrayIndex i, typename View::Value element)
        {
            if (i != index || View::IsNull(element))
            {
                return false;
            }
            visit(element, index);
            ++index;
            return true;
        },
        prefetch);
    return index;
}

/// One object of a document, read through the view `View` on behalf of one entry. A member
/// whose JSON kind does not fit is reported with the entry and the member's path, and read as
/// missing. An entry without a serializer to speak through reports nothing (the free GetFloat
/// and GetVector).
///
/// The object's members are walked once, when the entry is made, into a table of keys in
/// jsoncpp's order (each key once, the last of equal ones kept, as jsoncpp's reader keeps it)
/// that every lookup scans: most lookups are for members that the writer leaves out at their
/// defaults, and a scan of a dozen short keys costs less than a search of jsoncpp's map.
template <typename View> class Entry
{
public:
    using Value = typename View::Value;

    /// `where` (the entry's place, for messages) must outlive the entry.
    Entry(const WorldJsonSerializer* speaker, Value object, const std::string& where)
        : Entry(speaker, object, where, nullptr, nullptr)
    {
    }
    Entry(const WorldJsonSerializer*, Value, std::string&&) = delete;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    const std::string& Where() const { return *m_where; }
    /// Whether the entry's value is an object (else it has no members).
    bool IsObject() const { return m_isObject; }

    /// The member under `key`, a null one included; null when it is missing.
    const Value* Lookup(const char* key) const
    {
        // Most lookups are for members left out at their defaults: a key whose first byte no
        // member starts with is not there. The slots are in the map's order, by unsigned bytes:
        // past the key's first byte, no later slot can hold it.
        const unsigned char first = static_cast<unsigned char>(key[0]);
        if ((m_firstBytes & FirstByteBit(first)) == 0)
        {
            return nullptr;
        }
        const Slot* slots = Slots();
        for (size_t i = 0; i < m_count; ++i)
        {
            const unsigned char slotFirst = slots[i].first;
            if (slotFirst > first)
            {
                break;
            }
            if (slotFirst == first && RestMatches(slots[i], key))
            {
                slots[i].used = true;
                return &slots[i].value;
            }
        }
        return nullptr;
    }

    /// The member under `key`, or null when it is missing or null.
    const Value* Find(const char* key) const
    {
        const Value* member = Lookup(key);
        return member != nullptr && !View::IsNull(*member) ? member : nullptr;
    }

    float Float(const char* key, float defaultValue = 0.0f) const
    {
        const Value* member = Lookup(key);
        float result = defaultValue;
        if (member == nullptr)
        {
            return defaultValue;
        }
        switch (ReadFloat<View>(*member, &result))
        {
        case FloatRead::e_float:
            return result;
        case FloatRead::e_null:
            return defaultValue;
        case FloatRead::e_trailing:
            TextAfterDigits(key);
            return result;
        case FloatRead::e_wrong:
            break;
        }
        WrongKind(key, FloatProblem<View>(*member));
        return defaultValue;
    }

    /// Missing gives the default, null and any JSON integer the zero vector, an object its
    /// members "x" and "y".
    b2Vec2 Vector(const char* key, b2Vec2 defaultValue = b2Vec2(0.0f, 0.0f)) const
    {
        const Value* member = Lookup(key);
        if (member == nullptr)
        {
            return defaultValue;
        }
        switch (View::Type(*member))
        {
        case Json::nullValue:
        case Json::intValue:
        case Json::uintValue:
            return b2Vec2(0.0f, 0.0f);
        case Json::objectValue:
            break;
        default:
            WrongKind(key, "is not a vector");
            return defaultValue;
        }
        // "x" and "y" straight from the object's one walk; only a member of the wrong kind, one
        // besides "x" and "y" or one given twice needs an entry of its own, to say so.
        float components[2] = {0.0f, 0.0f};
        unsigned seen = 0;
        bool plain = true;
        View::Members(*member,
                      [&](const char* name, size_t length, Value value)
                      {
                          if (!plain)
                          {
                              return;
                          }
                          const unsigned bit = length == 1 && (name[0] == 'x' || name[0] == 'y')
                                                   ? 1u << (name[0] - 'x')
                                                   : 0u;
                          plain = bit != 0 && (seen & bit) == 0 &&
                                  FloatFrom<View>(value, &components[name[0] - 'x']);
                          seen |= bit;
                      });
        if (plain)
        {
            return b2Vec2(components[0], components[1]);
        }
        const Entry vector(m_speaker, *member, *m_where, this, key);
        const b2Vec2 result(vector.Float(key::k_x), vector.Float(key::k_y));
        vector.ReportUnused();
        return result;
    }

    bool Bool(const char* key, bool defaultValue = false) const
    {
        const Value* member = Find(key);
        if (member == nullptr)
        {
            return defaultValue;
        }
        const Scalar scalar = View::ScalarOf(*member);
        if (scalar.type == Json::booleanValue || ScalarRules::IsNumeric(scalar))
        {
            return ScalarRules::AsBool(scalar);
        }
        WrongKind(key, "is not a bool");
        return defaultValue;
    }

    int Int(const char* key, int defaultValue = 0) const
    {
        const Value* member = Find(key);
        if (member == nullptr)
        {
            return defaultValue;
        }
        const Scalar scalar = View::ScalarOf(*member);
        if (ScalarRules::IsConvertibleToInt(scalar))
        {
            const int result = ScalarRules::AsInt(scalar);
            if (ScalarRules::IsNumeric(scalar) && ScalarRules::AsDouble(scalar) != double(result))
            {
                Report(WorldJsonMessage::e_unused,
                       Quoted(key) + " " + RealText(ScalarRules::AsDouble(scalar)) +
                           " is not an integer, read as " + std::to_string(result));
            }
            return result;
        }
        WrongKind(key,
                  ScalarRules::IsNumeric(scalar) ? "is not a 32-bit integer" : "is not an integer");
        return defaultValue;
    }

    std::string String(const char* key) const
    {
        const Value* member = Find(key);
        if (member == nullptr)
        {
            return std::string();
        }
        const char* begin = nullptr;
        const char* end = nullptr;
        if (View::GetString(*member, &begin, &end))
        {
            if (!IsUtf8(begin, end))
            {
                Report(WorldJsonMessage::e_warning,
                       Quoted(key) + " holds a lone surrogate or a byte that is not UTF-8, " +
                           "which a save writes as U+FFFD");
            }
            return std::string(begin, end);
        }
        if (View::Type(*member) == Json::stringValue)
        {
            return std::string();
        }
        WrongKind(key, "is not a string");
        return std::string();
    }

    /// The object under `key`, or null when it is missing, null or of another kind.
    const Value* Object(const char* key) const { return OfKind(key, Json::objectValue); }
    const Value* Array(const char* key) const { return OfKind(key, Json::arrayValue); }

    /// The object under `key` as an entry of its own; one without members when there is none.
    /// It refers to this entry for its messages, so it must not outlive it.
    Entry Member(const char* key) const
    {
        const Value* member = Object(key);
        return Entry(m_speaker, member != nullptr ? *member : Value(), *m_where, this, key,
                     member != nullptr);
    }

    /// The points of the vector list `key`, their count being the length of its "x" array;
    /// reads none when that count is above `maxCount`. Each array is walked once; a missing
    /// element reads as 0.
    std::vector<b2Vec2> Points(const char* key, Json::ArrayIndex maxCount,
                               Json::ArrayIndex* count) const
    {
        const Entry list = Member(key);
        const Value* xs = list.Array(key::k_x);
        const Value* ys = list.Array(key::k_y);
        list.ReportUnused();
        *count = xs != nullptr ? View::Size(*xs) : 0;
        const Json::ArrayIndex yCount = ys != nullptr ? View::Size(*ys) : 0;
        if (yCount > *count)
        {
            Report(WorldJsonMessage::e_unused,
                   '"' + Path() + key + ".y\" has " + std::to_string(yCount - *count) +
                       (yCount - *count == 1 ? " element" : " elements") + " more than \"" +
                       Path() + key + ".x\", not read");
        }
        std::vector<b2Vec2> points;
        if (*count > maxCount)
        {
            return points;
        }
        points.assign(*count, b2Vec2(0.0f, 0.0f));
        if (ReadAxis(xs, points, &b2Vec2::x) && ReadAxis(ys, points, &b2Vec2::y))
        {
            return points;
        }
        // A gap or an element of the wrong kind: read again element by element, saying what
        // is wrong in the order of the points.
        const std::vector<Held> xElements = ElementsUpTo(xs, *count);
        const std::vector<Held> yElements = ElementsUpTo(ys, *count);
        points.clear();
        for (Json::ArrayIndex i = 0; i < *count; ++i)
        {
            points.emplace_back(list.Element(xElements[i].Get(), key::k_x, i),
                                list.Element(yElements[i].Get(), key::k_y, i));
        }
        return points;
    }

    /// Point `index` of the vector list `key`; missing gives the default.
    b2Vec2 Point(const char* key, Json::ArrayIndex index, b2Vec2 defaultValue) const
    {
        if (Lookup(key) == nullptr)
        {
            return defaultValue;
        }
        const Entry list = Member(key);
        return b2Vec2(list.ElementAt(list.Array(key::k_x), key::k_x, index),
                      list.ElementAt(list.Array(key::k_y), key::k_y, index));
    }

    /// Says "<where>: <what>" as one message of the given kind.
    void Report(WorldJsonMessage::Kind kind, const std::string& what) const
    {
        if (m_speaker != nullptr)
        {
            m_speaker->Say(kind, *m_where + ": " + what);
        }
    }

    /// The quoted path of a member, for messages: "\"polygon.vertices\"".
    std::string Quoted(const char* key) const { return Quote(Path() + key); }

    /// Says, for each member of the object that no lookup has asked for, that it is not part of
    /// the format. Called once the entry has been read.
    void ReportUnused() const
    {
        if (m_speaker == nullptr)
        {
            return;
        }
        const Slot* slots = Slots();
        for (size_t i = 0; i < m_count; ++i)
        {
            if (!slots[i].used)
            {
                NotPartOfTheFormat(std::string(slots[i].key, slots[i].length));
            }
        }
    }

    /// A member of the format that the reader does not use here, because of what `reason()`
    /// says: said when the member is there and not null (the usual case makes no text).
    template <typename Reason> void Unused(const char* key, Reason reason) const
    {
        if (Find(key) != nullptr)
        {
            Report(WorldJsonMessage::e_unused,
                   "member " + Quoted(key) + " is not used, " + std::string(reason()));
        }
    }

    /// A member of the format that the reader does not read (an informational one).
    void Ignore(const char* key) const { Lookup(key); }

private:
    /// The most members an object has in the format (a revolute joint has 15), with room: an
    /// object with more has its table on the heap.
    static constexpr size_t k_slots = 24;

    struct Slot
    {
        const char* key; ///< `length` bytes (NULs among them, maybe), then a NUL
        size_t length;
        Value value;
        unsigned char first; ///< the key's first byte (its NUL for the empty key)
        mutable bool used;   ///< a lookup found it
    };
    static_assert(std::is_trivially_destructible<Slot>::value, "slots are never destroyed");

    /// The bit of m_firstBytes for keys starting with `first` (bytes 64 apart share one).
    static uint64_t FirstByteBit(unsigned char first) { return uint64_t(1) << (first & 63u); }

    /// Whether the slot's key is `key` (a C string), given that their first bytes are equal.
    /// Reads no byte of `key` past its terminating NUL.
    static bool RestMatches(const Slot& slot, const char* key)
    {
        if (key[0] == '\0')
        {
            return slot.length == 0;
        }
        for (size_t i = 1; i < slot.length; ++i)
        {
            if (key[i] == '\0' || key[i] != slot.key[i])
            {
                return false;
            }
        }
        return key[slot.length] == '\0';
    }

    Entry(const WorldJsonSerializer* speaker, Value object, const std::string& where,
          const Entry* parent, const char* key, bool present = true)
        : m_where(&where), m_parent(parent), m_key(key), m_speaker(speaker)
    {
        if (!present || View::Type(object) != Json::objectValue)
        {
            return; // no members
        }
        m_isObject = true;
        const size_t size = View::Size(object);
        if (size > k_slots)
        {
            m_heap.reset(new Slot[size]);
            m_slots = m_heap.get();
        }
        Slot* slots = m_slots;
        View::Members(object,
                      [&](const char* name, size_t length, Value value)
                      {
                          if (m_count < size)
                          {
                              const unsigned char first = static_cast<unsigned char>(name[0]);
                              new (&slots[m_count++]) Slot{name, length, value, first, false};
                          }
                      });
        if (!View::k_membersInOrder)
        {
            InJsoncppOrder(slots);
        }
        for (size_t i = 0; i < m_count; ++i)
        {
            m_firstBytes |= FirstByteBit(slots[i].first);
        }
    }

    /// Puts the slots in jsoncpp's order, keeping the last of equal keys only, unless they are
    /// in it already (a text that the library wrote).
    void InJsoncppOrder(Slot* slots)
    {
        const auto before = [](const Slot& a, const Slot& b)
        { return KeyBefore(a.key, a.length, b.key, b.length); };
        bool ordered = true;
        for (size_t i = 1; ordered && i < m_count; ++i)
        {
            ordered = before(slots[i - 1], slots[i]);
        }
        if (ordered)
        {
            return;
        }
        std::stable_sort(slots, slots + m_count, before);
        size_t kept = 0;
        for (size_t i = 0; i < m_count; ++i)
        {
            if (i + 1 < m_count && !before(slots[i], slots[i + 1]))
            {
                continue; // an equal key follows: the later one wins
            }
            slots[kept++] = slots[i];
        }
        m_count = kept;
    }

    const Slot* Slots() const { return m_slots; }

    /// Reads element i of `array` (null: none) into `axis` of point i, for as many points as
    /// both have, walking the array once; false, saying nothing, when an element is not a
    /// float or the array has a gap among them.
    static bool ReadAxis(const Value* array, std::vector<b2Vec2>& points, float b2Vec2::*axis)
    {
        if (array == nullptr)
        {
            return true;
        }
        const Json::ArrayIndex wanted =
            std::min(View::Size(*array), Json::ArrayIndex(points.size()));
        Json::ArrayIndex read = 0;
        bool ok = true;
        View::Elements(*array,
                       [&](Json::ArrayIndex i, Value element)
                       {
                           if (read == wanted)
                           {
                               return false;
                           }
                           ok = i == read && FloatFrom<View>(element, &(points[read].*axis));
                           ++read;
                           return ok;
                       });
        return ok && read == wanted;
    }

    /// An element of an array, or none where the array has a gap or ends.
    struct Held
    {
        bool present = false;
        Value value{};
        const Value* Get() const { return present ? &value : nullptr; }
    };

    /// The elements of `array` (null: none) at indices 0 to count - 1.
    static std::vector<Held> ElementsUpTo(const Value* array, Json::ArrayIndex count)
    {
        std::vector<Held> elements(count);
        if (array != nullptr)
        {
            View::Elements(*array,
                           [&](Json::ArrayIndex i, Value element)
                           {
                               if (i >= count)
                               {
                                   return false;
                               }
                               elements[i].present = true;
                               elements[i].value = element;
                               return true;
                           });
        }
        return elements;
    }

    /// The keys from the entry's object down to this one, each followed by a point.
    std::string Path() const
    {
        return m_parent != nullptr ? m_parent->Path() + m_key + "." : std::string();
    }

    const Value* OfKind(const char* key, Json::ValueType type) const
    {
        const Value* member = Find(key);
        if (member == nullptr || View::Type(*member) == type)
        {
            return member;
        }
        WrongKind(key, type == Json::objectValue ? "is not an object" : "is not an array");
        return nullptr;
    }

    /// Element `index` of `array` (null: none) in the float encoding; missing reads as 0.
    float ElementAt(const Value* array, const char* key, Json::ArrayIndex index) const
    {
        if (array == nullptr || index >= View::Size(*array))
        {
            return 0.0f;
        }
        const Value* element = nullptr;
        Value found{};
        View::Elements(*array,
                       [&](Json::ArrayIndex i, Value candidate)
                       {
                           if (i == index)
                           {
                               found = candidate;
                               element = &found;
                           }
                           return i < index;
                       });
        return Element(element, key, index);
    }

    /// One element of a vector list (null: missing, read as 0), which is labelled
    /// `key`[`index`] in messages.
    float Element(const Value* element, const char* key, Json::ArrayIndex index) const
    {
        if (element == nullptr)
        {
            return 0.0f;
        }
        float result = 0.0f;
        const FloatRead read = ReadFloat<View>(*element, &result);
        if (read == FloatRead::e_float || read == FloatRead::e_null)
        {
            return result;
        }
        const std::string label = std::string(key) + "[" + std::to_string(index) + "]";
        if (read == FloatRead::e_trailing)
        {
            TextAfterDigits(label.c_str());
            return result;
        }
        WrongKind(label.c_str(), FloatProblem<View>(*element));
        return 0.0f;
    }

    void WrongKind(const char* key, const char* problem) const
    {
        Report(WorldJsonMessage::e_missing, Quoted(key) + " " + problem + ", read as missing");
    }

    void TextAfterDigits(const char* key) const
    {
        Report(WorldJsonMessage::e_unused,
               Quoted(key) + " has text after its 8 hexadecimal digits, not read");
    }

    void NotPartOfTheFormat(const std::string& key) const
    {
        Report(WorldJsonMessage::e_unused,
               "member \"" + Path() + Printable(key) + "\" is not part of the format");
    }

    const std::string* m_where;
    const Entry* m_parent; ///< the entry whose member this one is, or null
    const char* m_key;     ///< this entry's key in its parent
    const WorldJsonSerializer* m_speaker;
    bool m_isObject = false;
    uint64_t m_firstBytes = 0; ///< FirstByteBit of every slot's first byte
    size_t m_count = 0;
    /// Room for the slots of an object of at most k_slots members, made as they are filled
    /// (slots are trivially destructible).
    alignas(Slot) unsigned char m_inline[k_slots * sizeof(Slot)];
    std::unique_ptr<Slot[]> m_heap; ///< the slots of a larger one
    Slot* m_slots = reinterpret_cast<Slot*>(m_inline);
};

/// A number (or both components of a vector) that must be finite and lie from `low` to `high`
/// for Box2D to build and step it (see the limits in WorldJsonFormat.h).
struct Limit
{
    Limit(const char* name, float value, float low, float high)
        : name(name), values{value, 0.0f}, count(1), low(low), high(high)
    {
    }
    Limit(const char* name, b2Vec2 value, float low, float high)
        : name(name), values{value.x, value.y}, count(2), low(low), high(high)
    {
    }

    const char* name;
    float values[2];
    int count;
    float low;
    float high;
    float least = 0.0f; ///< a value other than 0 must be at least this large in size
};

/// `limit`, with values other than 0 also at least `least` in size.
inline Limit AtLeast(Limit limit, float least)
{
    limit.least = least;
    return limit;
}

/// A number of size at most `bound`.
Limit Within(const char* name, float value, float bound);
Limit Within(const char* name, b2Vec2 value, float bound);
/// A number from 0 to `bound`.
Limit UpTo(const char* name, float value, float bound);
Limit Length(const char* name, float value);
Limit Coordinates(const char* name, b2Vec2 value);

/// What the first broken limit breaks, for a message ("\"angle\" is not finite"), or empty
/// (the texts of worldjson::LimitProblem).
std::string Broken(std::initializer_list<Limit> limits);

std::string PointCountText(const char* kind, size_t count, const char* adjective = "");

/// Empty when every point is finite and within k_maxLength of the origin in each coordinate.
std::string PointsProblem(const char* kind, const std::vector<b2Vec2>& points);

/// Empty when every point is finite and each one lies farther than b2_linearSlop from the next
/// (and, for a loop, the last from the first), as b2ChainShape asserts.
std::string ChainProblem(const char* kind, const std::vector<b2Vec2>& points, bool closed);

} // namespace worldjson::reader

#endif
