// The reader half of WorldJsonSerializer (document tree to a new world) and its entry points
// (strings and files in, strings and files out).
//
// Documents come from outside, and Box2D aborts the process on much of what a document can
// say, both while it builds a world and while it steps one, so everything is checked before
// Box2D sees it, against the limits that WorldJsonSerializer.h lists. A member of the wrong JSON
// kind is read as missing; an entry that Box2D cannot build or step as written is skipped.
// Either way one message (see WorldJsonSerializer::SetMessageHandler) says which entry and why,
// and the rest of the document is still built. What the format's reader has always passed
// over without a word (a joint whose "bodyA" or "bodyB" is no body index of the document, a
// joint without a known "type", a fixture without a shape, array elements after a null one,
// members that are not part of the format, text after the document) is said too, in kinds of
// its own that the standard output does not get; so are the traps of the format (warnings).

#include "WorldJsonSerializer.h"

#include "Box2DCompat.h"
#include "WorldJsonAnchors.h"
#include "WorldJsonReading.h"
#include "WorldJsonText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <type_traits>
#include <vector>

#include <simdjson.h>

namespace
{

/// Decodes 8 uppercase hexadecimal digits (later characters ignored) into a float's bit
/// pattern, most significant digit first. False when the text does not start with them.
///
/// All 8 characters are checked and converted at once, one per byte of a 64-bit word: a byte
/// is a digit when it is 0x30 to 0x39 or 0x41 to 0x46, which adding 0x80 minus each bound shows
/// in the byte's top bit (a byte of 0x80 or more is rejected first, so no sum carries into the
/// next byte).
bool BitsFromHex(const char* begin, const char* end, float* result)
{
    if (end - begin < 8)
    {
        return false;
    }
    constexpr uint64_t k_bytes = 0x0101010101010101u;
    constexpr uint64_t k_tops = 0x80 * k_bytes;
    uint64_t text = 0;
    std::memcpy(&text, begin, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    text = __builtin_bswap64(text);
#endif
    // begin[0] is in the low byte.
    const uint64_t from0 = text + (0x80 - 0x30) * k_bytes;
    const uint64_t past9 = text + (0x80 - 0x3A) * k_bytes;
    const uint64_t fromA = text + (0x80 - 0x41) * k_bytes;
    const uint64_t pastF = text + (0x80 - 0x47) * k_bytes;
    const uint64_t letters = fromA & ~pastF & k_tops;
    const uint64_t digits = (from0 & ~past9 & k_tops) | letters;
    if ((text & k_tops) != 0 || digits != k_tops)
    {
        return false;
    }
    // Each byte's value ('A' is 0x41: its low 4 bits plus 9), then the 8 values packed into
    // 4 bytes, the first digit highest.
    uint64_t values = (text & (0x0F * k_bytes)) + (letters >> 7) * 9;
    values = ((values & 0x000F000F000F000Fu) << 4) | ((values >> 8) & 0x000F000F000F000Fu);
    values = (values | (values >> 8)) & 0x0000FFFF0000FFFFu;
    values = (values | (values >> 16)) & 0xFFFFFFFFu;
    const uint32_t bits = __builtin_bswap32(uint32_t(values));
    std::memcpy(result, &bits, sizeof bits);
    return true;
}

/// The shortest text that reads back as `value`.
std::string RealText(double value)
{
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

/// `key` with quotes, backslashes and control characters escaped as in JSON, so that a message
/// naming it stays one line.
std::string Printable(const std::string& key)
{
    std::string text;
    for (const char c : key)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            text += '\\';
            text += c;
        }
        else if (byte < 0x20 || byte == 0x7F)
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(byte));
            text += escape;
        }
        else
        {
            text += c;
        }
    }
    return text;
}

/// "<prefix><index>" in `text`, which keeps its buffer from one entry to the next.
const std::string& Place(std::string& text, size_t prefixLength, Json::ArrayIndex index)
{
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, unsigned(index)).ptr;
    text.resize(prefixLength);
    text.append(digits, size_t(end - digits));
    return text;
}

/// One scalar of a document as jsoncpp's tree holds it: its kind and its value. The reader's
/// rules read numbers and booleans from this alone, whichever view it comes from, so that both
/// paths convert them alike (as jsoncpp's Json::Value does, see ScalarRules below).
struct Scalar
{
    Json::ValueType type = Json::nullValue;
    int64_t i = 0;   ///< intValue
    uint64_t u = 0;  ///< uintValue
    double d = 0.0;  ///< realValue
    bool b = false;  ///< booleanValue
};

/// jsoncpp's conversions of a scalar, as Json::Value's asFloat, asDouble, asBool, isNumeric,
/// isConvertibleTo(Json::intValue) and asInt make them (see the reader's tests, which compare
/// them with jsoncpp's own on a table of values).
namespace ScalarRules
{
constexpr double k_minInt = double(std::numeric_limits<int>::min());
constexpr double k_maxInt = double(std::numeric_limits<int>::max());

inline bool IsNumeric(const Scalar& s)
{
    return s.type == Json::intValue || s.type == Json::uintValue || s.type == Json::realValue;
}
/// Numbers and booleans; a 64-bit unsigned integer goes through a double first, as jsoncpp's.
inline float AsFloat(const Scalar& s)
{
    switch (s.type)
    {
    case Json::intValue:
        return float(s.i);
    case Json::uintValue:
        return float(double(s.u));
    case Json::realValue:
        return float(s.d);
    case Json::booleanValue:
        return s.b ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}
inline double AsDouble(const Scalar& s)
{
    switch (s.type)
    {
    case Json::intValue:
        return double(s.i);
    case Json::uintValue:
        return double(s.u);
    case Json::realValue:
        return s.d;
    case Json::booleanValue:
        return s.b ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}
/// Zero and NaN are false.
inline bool AsBool(const Scalar& s)
{
    switch (s.type)
    {
    case Json::intValue:
        return s.i != 0;
    case Json::uintValue:
        return s.u != 0;
    case Json::realValue:
        return std::fpclassify(s.d) != FP_ZERO && std::fpclassify(s.d) != FP_NAN;
    case Json::booleanValue:
        return s.b;
    default:
        return false;
    }
}
inline bool IsConvertibleToInt(const Scalar& s)
{
    switch (s.type)
    {
    case Json::intValue:
        return s.i >= std::numeric_limits<int>::min() && s.i <= std::numeric_limits<int>::max();
    case Json::uintValue:
        return s.u <= uint64_t(std::numeric_limits<int>::max());
    case Json::realValue:
        return s.d >= k_minInt && s.d <= k_maxInt;
    case Json::booleanValue:
    case Json::nullValue:
        return true;
    default:
        return false;
    }
}
/// For scalars IsConvertibleToInt takes; a double is cut toward 0.
inline int AsInt(const Scalar& s)
{
    switch (s.type)
    {
    case Json::intValue:
        return int(s.i);
    case Json::uintValue:
        return int(s.u);
    case Json::realValue:
        return int(s.d);
    case Json::booleanValue:
        return s.b ? 1 : 0;
    default:
        return 0;
    }
}
} // namespace ScalarRules

/// jsoncpp's order of an object's members: by their keys' bytes, unsigned, a key before the
/// longer keys it begins.
inline bool KeyBefore(const char* a, size_t aLength, const char* b, size_t bLength)
{
    const int order = std::memcmp(a, b, std::min(aLength, bLength));
    return order < 0 || (order == 0 && aLength < bLength);
}

/// Asks the caches for the memory from `from` up to `to` (at most k_prefetchBytes of it),
/// ahead of reading it.
void Prefetch(const void* from, const void* to)
{
    constexpr uintptr_t k_prefetchBytes = 64 * 1024;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(from);
    const uintptr_t end = reinterpret_cast<uintptr_t>(to);
    if (end <= begin || end - begin > k_prefetchBytes)
    {
        return;
    }
    for (uintptr_t line = begin; line < end; line += 64)
    {
        __builtin_prefetch(reinterpret_cast<const void*>(line));
    }
}

/// The reader's view of a jsoncpp tree. Over `const Json::Value` the tree is only read; over
/// `Json::Value` (a tree that an entry point parsed for itself) each body and joint entry is
/// emptied as soon as it has been read (Done), while it is still in the caches, so its memory
/// goes to the world being built instead of fresh pages.
///
/// Every view gives the same few things of a value: its kind as jsoncpp's tree has it, a
/// string's bytes, a scalar, the size of an array or object, and walks of an object's members
/// and of an array's elements (with their indices: a tree made by hand may have gaps).
template <typename JsonValue> struct TreeViewOf
{
    using Value = JsonValue*;
    /// A tree's members come in jsoncpp's order, each key once.
    static constexpr bool k_membersInOrder = true;

    static Json::ValueType Type(Value v) { return v->type(); }
    static bool IsNull(Value v) { return v->isNull(); }
    static bool GetString(Value v, const char** begin, const char** end)
    {
        return v->getString(begin, end);
    }
    static Scalar ScalarOf(Value v)
    {
        Scalar s;
        s.type = v->type();
        switch (s.type)
        {
        case Json::intValue:
            s.i = v->asLargestInt();
            break;
        case Json::uintValue:
            s.u = v->asLargestUInt();
            break;
        case Json::realValue:
            s.d = v->asDouble();
            break;
        case Json::booleanValue:
            s.b = v->asBool();
            break;
        default:
            break;
        }
        return s;
    }
    /// Members of an object, elements of an array (one past the last index), else 0.
    static Json::ArrayIndex Size(Value v) { return v->size(); }
    /// visit(key, length, value) for each member, in jsoncpp's order.
    template <typename Visit> static void Members(Value object, Visit visit)
    {
        // An object's size is its count of members: counting them spares comparing iterators,
        // another call into the library for each member.
        const Json::ArrayIndex size = object->size();
        auto it = object->begin();
        for (Json::ArrayIndex i = 0; i < size; ++i, ++it)
        {
            const char* nameEnd = nullptr;
            const char* name = it.memberName(&nameEnd);
            visit(name, size_t(nameEnd - name), &*it);
        }
    }
    /// visit(index, element) for each element in index order until it returns false. With
    /// `prefetch`, the memory between each element and the next is asked for before the
    /// element is visited: a parsed tree lies in memory in the order of its text, so that is
    /// where the element's own members lie, which a walk of them would otherwise wait for
    /// node by node.
    template <typename Visit> static void Elements(Value array, Visit visit, bool prefetch = false)
    {
        const auto end = array->end();
        for (auto it = array->begin(); it != end; ++it)
        {
            if (prefetch)
            {
                auto next = it;
                ++next;
                if (next != end)
                {
                    Prefetch(&*it, &*next);
                }
            }
            if (!visit(Json::ArrayIndex(it.index()), &*it))
            {
                return;
            }
        }
    }
    /// The reader is done with the body or joint entry `v`.
    static void Done(Value v)
    {
        if constexpr (!std::is_const<JsonValue>::value)
        {
            *v = Json::Value();
        }
    }
};

using TreeView = TreeViewOf<const Json::Value>;
using ConsumedTreeView = TreeViewOf<Json::Value>;

/// The reader's view of a document parsed by simdjson's DOM, read as jsoncpp's Json::Reader
/// would have read the same text: integers from 0 to 2^31 - 1 and negative ones are intValue,
/// larger ones uintValue; an object's members may come in any order and a key more than once
/// (the reader's entries put them in jsoncpp's order, the last of equal keys kept).
struct DomView
{
    using Value = simdjson::dom::element;
    static constexpr bool k_membersInOrder = false;

    static Json::ValueType Type(Value v)
    {
        using simdjson::dom::element_type;
        switch (v.type())
        {
        case element_type::ARRAY:
            return Json::arrayValue;
        case element_type::OBJECT:
            return Json::objectValue;
        case element_type::INT64:
            return Get<int64_t>(v, &Value::get_int64) > std::numeric_limits<int>::max()
                       ? Json::uintValue
                       : Json::intValue;
        case element_type::UINT64:
            return Json::uintValue;
        case element_type::DOUBLE:
            return Json::realValue;
        case element_type::STRING:
            return Json::stringValue;
        case element_type::BOOL:
            return Json::booleanValue;
        case element_type::NULL_VALUE:
            break;
        }
        return Json::nullValue;
    }
    static bool IsNull(Value v) { return v.is_null(); }
    static bool GetString(Value v, const char** begin, const char** end)
    {
        std::string_view text;
        if (v.get_string().get(text) != simdjson::SUCCESS)
        {
            return false;
        }
        *begin = text.data();
        *end = text.data() + text.size();
        return true;
    }
    static Scalar ScalarOf(Value v)
    {
        Scalar s;
        s.type = Type(v);
        switch (v.type())
        {
        case simdjson::dom::element_type::INT64:
            s.i = Get<int64_t>(v, &Value::get_int64);
            s.u = uint64_t(s.i);
            break;
        case simdjson::dom::element_type::UINT64:
            s.u = Get<uint64_t>(v, &Value::get_uint64);
            break;
        case simdjson::dom::element_type::DOUBLE:
            s.d = Get<double>(v, &Value::get_double);
            break;
        case simdjson::dom::element_type::BOOL:
            s.b = Get<bool>(v, &Value::get_bool);
            break;
        default:
            break;
        }
        return s;
    }
    static Json::ArrayIndex Size(Value v)
    {
        // simdjson's sizes stop at 0xFFFFFF: count the rest.
        constexpr size_t k_saturated = 0xFFFFFF;
        size_t size = 0;
        if (v.type() == simdjson::dom::element_type::ARRAY)
        {
            const auto array = Get<simdjson::dom::array>(v, &Value::get_array);
            size = array.size();
            if (size >= k_saturated)
            {
                size = 0;
                for (auto it = array.begin(); it != array.end(); ++it)
                {
                    ++size;
                }
            }
        }
        else if (v.type() == simdjson::dom::element_type::OBJECT)
        {
            const auto object = Get<simdjson::dom::object>(v, &Value::get_object);
            size = object.size();
            if (size >= k_saturated)
            {
                size = 0;
                for (auto it = object.begin(); it != object.end(); ++it)
                {
                    ++size;
                }
            }
        }
        return Json::ArrayIndex(size);
    }
    template <typename Visit> static void Members(Value object, Visit visit)
    {
        for (const simdjson::dom::key_value_pair member :
             Get<simdjson::dom::object>(object, &Value::get_object))
        {
            visit(member.key.data(), member.key.size(), member.value);
        }
    }
    template <typename Visit> static void Elements(Value array, Visit visit, bool = false)
    {
        Json::ArrayIndex index = 0;
        for (const Value element : Get<simdjson::dom::array>(array, &Value::get_array))
        {
            if (!visit(index++, element))
            {
                return;
            }
        }
    }
    static void Done(Value) {}

private:
    /// What `get` gives of `v`, whose kind the caller has checked.
    template <typename T, typename Getter> static T Get(Value v, Getter get)
    {
        T result{};
        if ((v.*get)().get(result) != simdjson::SUCCESS)
        {
            return T{};
        }
        return result;
    }
};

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
    switch (View::Type(value))
    {
    case Json::nullValue:
        *result = 0.0f;
        return FloatRead::e_null;
    case Json::stringValue: // without text
    case Json::arrayValue:
    case Json::objectValue:
        return FloatRead::e_wrong;
    default:
        *result = ScalarRules::AsFloat(View::ScalarOf(value)); // numbers and booleans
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
        const b2Vec2 result(vector.Float("x"), vector.Float("y"));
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
            if (ScalarRules::IsNumeric(scalar) &&
                ScalarRules::AsDouble(scalar) != double(result))
            {
                Report(WorldJsonMessage::e_unused,
                       Quoted(key) + " " + RealText(ScalarRules::AsDouble(scalar)) +
                           " is not an integer, read as " + std::to_string(result));
            }
            return result;
        }
        WrongKind(key, ScalarRules::IsNumeric(scalar) ? "is not a 32-bit integer"
                                                      : "is not an integer");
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
        const Value* xs = list.Array("x");
        const Value* ys = list.Array("y");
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
            points.emplace_back(list.Element(xElements[i].Get(), "x", i),
                                list.Element(yElements[i].Get(), "y", i));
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
        return b2Vec2(list.ElementAt(list.Array("x"), "x", index),
                      list.ElementAt(list.Array("y"), "y", index));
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
    std::string Quoted(const char* key) const { return '"' + Path() + key + '"'; }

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
        }
        Slot* slots = m_heap ? m_heap.get() : m_inline;
        View::Members(object,
                      [&](const char* name, size_t length, Value value)
                      {
                          if (m_count < size)
                          {
                              const unsigned char first = static_cast<unsigned char>(name[0]);
                              slots[m_count++] = Slot{name, length, value, first, false};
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

    const Slot* Slots() const { return m_heap ? m_heap.get() : m_inline; }

    /// Reads element i of `array` (null: none) into `axis` of point i, for as many points as
    /// both have, walking the array once; false, saying nothing, when an element is not a
    /// float or the array has a gap among them.
    static bool ReadAxis(const Value* array, std::vector<b2Vec2>& points, float b2Vec2::*axis)
    {
        if (array == nullptr)
        {
            return true;
        }
        const Json::ArrayIndex wanted = std::min(View::Size(*array), Json::ArrayIndex(points.size()));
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
    Slot m_inline[k_slots]; ///< the slots of an object of at most k_slots members
    std::unique_ptr<Slot[]> m_heap; ///< the slots of a larger one
};

/// A number (or both components of a vector) that must be finite and lie from `low` to `high`
/// for Box2D to build and step it (see the limits in WorldJsonSerializer.h).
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
Limit AtLeast(Limit limit, float least)
{
    limit.least = least;
    return limit;
}

/// A number of size at most `bound`.
Limit Within(const char* name, float value, float bound)
{
    return Limit(name, value, -bound, bound);
}
Limit Within(const char* name, b2Vec2 value, float bound)
{
    return Limit(name, value, -bound, bound);
}
/// A number from 0 to `bound`.
Limit UpTo(const char* name, float value, float bound)
{
    return Limit(name, value, 0.0f, bound);
}
Limit Length(const char* name, float value)
{
    return UpTo(name, value, k_maxLength);
}
Limit Coordinates(const char* name, b2Vec2 value)
{
    return Within(name, value, k_maxLength);
}

std::string NumberText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

/// What the first broken limit breaks, for a message ("\"angle\" is not finite"), or empty.
std::string Broken(std::initializer_list<Limit> limits)
{
    for (const Limit& limit : limits)
    {
        for (int i = 0; i < limit.count; ++i)
        {
            const float value = limit.values[i];
            const bool tooSmall = std::fabs(value) < limit.least && value != 0.0f;
            if (std::isfinite(value) && value >= limit.low && value <= limit.high && !tooSmall)
            {
                continue; // the usual case: no text to make
            }
            const std::string name = '"' + std::string(limit.name) + '"';
            if (tooSmall)
            {
                return name + " " + NumberText(value) + " is below " + NumberText(limit.least) +
                       (value < 0.0f ? " in size" : "");
            }
            if (!std::isfinite(value))
            {
                return name + " is not finite";
            }
            if (limit.low == 0.0f && value < 0.0f)
            {
                return name + " is negative";
            }
            return name + " " + NumberText(value) + " is outside " + NumberText(limit.low) +
                   " to " + NumberText(limit.high);
        }
    }
    return std::string();
}

std::string PointCountText(const char* kind, size_t count, const char* adjective = "")
{
    return std::string(kind) + " has " + std::to_string(count) + adjective +
           (count == 1 ? " point" : " points");
}

/// Empty when every point is finite and within k_maxLength of the origin in each coordinate.
std::string PointsProblem(const char* kind, const std::vector<b2Vec2>& points)
{
    for (size_t i = 0; i < points.size(); ++i)
    {
        const b2Vec2 point = points[i];
        if (std::fabs(point.x) <= k_maxLength && std::fabs(point.y) <= k_maxLength)
        {
            continue; // finite and in range: no text to make
        }
        const std::string problem = Broken({Coordinates("", point)});
        if (!problem.empty())
        {
            // Broken names the member "": say which point instead.
            return std::string(kind) + " point " + std::to_string(i) + problem.substr(2);
        }
    }
    return std::string();
}

/// Empty when every point is finite and each one lies farther than b2_linearSlop from the next
/// (and, for a loop, the last from the first), as b2ChainShape asserts.
std::string ChainProblem(const char* kind, const std::vector<b2Vec2>& points, bool closed)
{
    const std::string pointProblem = PointsProblem(kind, points);
    if (!pointProblem.empty())
    {
        return pointProblem;
    }
    const size_t pairs = closed ? points.size() : points.size() - 1;
    for (size_t i = 0; i < pairs; ++i)
    {
        const size_t next = (i + 1) % points.size();
        if (!(b2DistanceSquared(points[i], points[next]) > b2_linearSlop * b2_linearSlop))
        {
            return std::string(kind) + " points " + std::to_string(i) + " and " +
                   std::to_string(next) + " are too close";
        }
    }
    return std::string();
}

/// Does to `polygon` what b2PolygonShape::Set does with the points (3 to 8), where Set accepts
/// them; otherwise says why, leaving `polygon` as it was. Set asserts where its own steps fail,
/// so they are done here as it does them, in the same float operations, which makes the shape
/// the same to the bit without doing them twice: welding of points closer than half of
/// b2_linearSlop, gift wrapping into a hull of 3 to 8 points, edges longer than b2_epsilon and
/// their normals, and the centroid of an area above b2_epsilon.
///
/// With `keepStart`, a hull that is every point in the order given (counter-clockwise) starts
/// at the first point given instead of Box2D's rightmost one; its normals and centroid are
/// made from that order in the same operations.
std::string BuildPolygon(const std::vector<b2Vec2>& points, b2PolygonShape& polygon, bool keepStart)
{
    const std::string pointProblem = PointsProblem("polygon", points);
    if (!pointProblem.empty())
    {
        return pointProblem;
    }
    b2Vec2 ps[b2_maxPolygonVertices];
    int32 n = 0;
    for (const b2Vec2& v : points)
    {
        bool unique = true;
        for (int32 j = 0; j < n; ++j)
        {
            if (b2DistanceSquared(v, ps[j]) < ((0.5f * b2_linearSlop) * (0.5f * b2_linearSlop)))
            {
                unique = false;
                break;
            }
        }
        if (unique)
        {
            ps[n++] = v;
        }
    }
    if (n < 3)
    {
        return PointCountText("polygon", size_t(n), " distinct");
    }

    int32 i0 = 0;
    float x0 = ps[0].x;
    for (int32 i = 1; i < n; ++i)
    {
        const float x = ps[i].x;
        if (x > x0 || (x == x0 && ps[i].y < ps[i0].y))
        {
            i0 = i;
            x0 = x;
        }
    }
    int32 hull[b2_maxPolygonVertices];
    int32 m = 0;
    int32 ih = i0;
    for (;;)
    {
        if (m >= b2_maxPolygonVertices)
        {
            return "polygon has no convex hull";
        }
        hull[m] = ih;
        int32 ie = 0;
        for (int32 j = 1; j < n; ++j)
        {
            if (ie == ih)
            {
                ie = j;
                continue;
            }
            const b2Vec2 r = ps[ie] - ps[hull[m]];
            const b2Vec2 v = ps[j] - ps[hull[m]];
            const float c = b2Cross(r, v);
            if (c < 0.0f)
            {
                ie = j;
            }
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared())
            {
                ie = j;
            }
        }
        ++m;
        ih = ie;
        if (ie == i0)
        {
            break;
        }
    }
    if (m < 3)
    {
        return "polygon has no area";
    }

    // The hull lists every point in their order when each index follows the one before it,
    // around the end: then it only starts elsewhere.
    bool inOrder = keepStart && size_t(m) == points.size();
    for (int32 i = 1; inOrder && i < m; ++i)
    {
        inOrder = hull[i] == (hull[i - 1] + 1) % m;
    }
    b2Vec2 vs[b2_maxPolygonVertices];
    b2Vec2 normals[b2_maxPolygonVertices];
    for (int32 i = 0; i < m; ++i)
    {
        vs[i] = ps[inOrder ? i : hull[i]];
    }
    for (int32 i = 0; i < m; ++i)
    {
        const b2Vec2 edge = vs[i + 1 < m ? i + 1 : 0] - vs[i];
        if (!(edge.LengthSquared() > b2_epsilon * b2_epsilon))
        {
            return "polygon has an edge too short";
        }
        normals[i] = b2Cross(edge, 1.0f);
        normals[i].Normalize();
    }
    // The centroid as Box2D computes it: triangles fanned from the first vertex, relative to it.
    const b2Vec2 s = vs[0];
    const float inv3 = 1.0f / 3.0f;
    b2Vec2 centroid(0.0f, 0.0f);
    float area = 0.0f;
    for (int32 i = 0; i < m; ++i)
    {
        const b2Vec2 p1 = vs[0] - s;
        const b2Vec2 p2 = vs[i] - s;
        const b2Vec2 p3 = i + 1 < m ? vs[i + 1] - s : vs[0] - s;
        const float a = 0.5f * b2Cross(p2 - p1, p3 - p1);
        area += a;
        centroid += a * inv3 * (p1 + p2 + p3);
    }
    if (!(area > b2_epsilon))
    {
        return "polygon has no area";
    }
    polygon.m_count = m;
    std::copy(vs, vs + m, polygon.m_vertices);
    std::copy(normals, normals + m, polygon.m_normals);
    polygon.m_centroid = (1.0f / area) * centroid + s;
    return std::string();
}

/// Gives a new object exactly the name its document gives it, or none: an entry left by a
/// destroyed object at the same address must not name it.
template <typename Object>
void NameCreated(std::map<Object*, std::string>& names, Object* object, const std::string& name)
{
    if (name.empty())
    {
        names.erase(object);
    }
    else
    {
        names[object] = name;
    }
}

/// The shapes a fixture object may hold, one of which the reader builds; Box2D copies it.
struct Shapes
{
    b2CircleShape circle;
    b2EdgeShape edge;
    b2ChainShape chain;
    b2PolygonShape polygon;
    bool keepPolygonStart = false; ///< BuildPolygon's keepStart
};

/// Builds the shape of one kind from its object into `shapes`; null with `problem` set when
/// Box2D would not accept it.
template <typename View>
using ShapeReader = const b2Shape* (*)(const Entry<View>& shape, Shapes& shapes, std::string& problem);

/// A ghost vertex `key` that its flag `flagKey` leaves unread.
template <typename View>
void UnusedUnlessFlag(const Entry<View>& shape, bool flag, const char* key, const char* flagKey)
{
    if (!flag)
    {
        shape.Unused(key, [&] { return shape.Quoted(flagKey) + " is not true"; });
    }
}

template <typename View>
const b2Shape* ReadCircle(const Entry<View>& shape, Shapes& shapes, std::string& problem)
{
    b2CircleShape& circle = shapes.circle;
    circle.m_radius = shape.Float("radius");
    circle.m_p = shape.Vector("center");
    problem = Broken({Length("radius", circle.m_radius), Coordinates("center", circle.m_p)});
    return problem.empty() ? &circle : nullptr;
}

template <typename View>
const b2Shape* ReadEdge(const Entry<View>& shape, Shapes& shapes, std::string& problem)
{
    const b2Vec2 v1 = shape.Vector("vertex1");
    const b2Vec2 v2 = shape.Vector("vertex2");
    // An edge is one-sided only where the document says so and gives both ghost vertices.
    // Otherwise it is two-sided, which has no smoothing in 2.4.1: its ghost vertices carry no
    // physics. They are still read so that members of the wrong kind are reported.
    const bool oneSided = shape.Bool("oneSided");
    const bool hasVertex0 = shape.Bool("hasVertex0");
    const bool hasVertex3 = shape.Bool("hasVertex3");
    const b2Vec2 v0 = hasVertex0 ? shape.Vector("vertex0") : b2Vec2(0.0f, 0.0f);
    const b2Vec2 v3 = hasVertex3 ? shape.Vector("vertex3") : b2Vec2(0.0f, 0.0f);
    UnusedUnlessFlag(shape, hasVertex0, "vertex0", "hasVertex0");
    UnusedUnlessFlag(shape, hasVertex3, "vertex3", "hasVertex3");
    problem = Broken({Coordinates("vertex1", v1), Coordinates("vertex2", v2),
                      Coordinates("vertex0", v0), Coordinates("vertex3", v3)});
    if (problem.empty() && !(b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop))
    {
        // Box2D's edge collision divides by the squared length.
        problem = "edge vertices are too close";
    }
    if (!problem.empty())
    {
        return nullptr;
    }
    if (oneSided && hasVertex0 && hasVertex3)
    {
        shapes.edge.SetOneSided(v0, v1, v2, v3);
    }
    else
    {
        compat::SetEdge(shapes.edge, v1, v2);
        if (oneSided)
        {
            shape.Unused("oneSided",
                         [&]
                         {
                             return shape.Quoted("hasVertex0") + " and " +
                                    shape.Quoted("hasVertex3") + " are not both true";
                         });
        }
    }
    return &shapes.edge;
}

template <typename View>
const b2Shape* ReadLoop(const Entry<View>& shape, Shapes& shapes, std::string& problem)
{
    Json::ArrayIndex count = 0;
    const std::vector<b2Vec2> points = shape.Points("vertices", Json::ArrayIndex(-1), &count);
    problem = points.size() < 3 ? PointCountText("loop", points.size())
                                : ChainProblem("loop", points, true);
    if (!problem.empty())
    {
        return nullptr;
    }
    shapes.chain.CreateLoop(points.data(), int32(points.size()));
    return &shapes.chain;
}

template <typename View>
const b2Shape* ReadChain(const Entry<View>& shape, Shapes& shapes, std::string& problem)
{
    Json::ArrayIndex count = 0;
    const std::vector<b2Vec2> points = shape.Points("vertices", Json::ArrayIndex(-1), &count);
    problem = points.size() < 2 ? PointCountText("chain", points.size())
                                : ChainProblem("chain", points, false);
    const bool hasPrev = shape.Bool("hasPrevVertex");
    const bool hasNext = shape.Bool("hasNextVertex");
    const b2Vec2 prev = hasPrev ? shape.Vector("prevVertex") : b2Vec2(0.0f, 0.0f);
    const b2Vec2 next = hasNext ? shape.Vector("nextVertex") : b2Vec2(0.0f, 0.0f);
    UnusedUnlessFlag(shape, hasPrev, "prevVertex", "hasPrevVertex");
    UnusedUnlessFlag(shape, hasNext, "nextVertex", "hasNextVertex");
    if (problem.empty())
    {
        problem = Broken({Coordinates("prevVertex", prev), Coordinates("nextVertex", next)});
    }
    if (!problem.empty())
    {
        return nullptr;
    }
    compat::CreateChain(shapes.chain, points.data(), int32(points.size()),
                        hasPrev ? &prev : nullptr, hasNext ? &next : nullptr);
    return &shapes.chain;
}

template <typename View>
const b2Shape* ReadPolygon(const Entry<View>& shape, Shapes& shapes, std::string& problem)
{
    Json::ArrayIndex count = 0;
    const std::vector<b2Vec2> points =
        shape.Points("vertices", Json::ArrayIndex(b2_maxPolygonVertices), &count);
    if (count < 3 || count > Json::ArrayIndex(b2_maxPolygonVertices))
    {
        problem = PointCountText("polygon", count) + ", not 3 to 8";
        return nullptr;
    }
    problem = BuildPolygon(points, shapes.polygon, shapes.keepPolygonStart);
    return problem.empty() ? &shapes.polygon : nullptr;
}

template <typename View> struct ShapeReaderOf
{
    const char* key;
    ShapeReader<View> read;
};

/// The shape keys in the order a reader looks for them; the first present one is built.
template <typename View>
const ShapeReaderOf<View> k_shapeReaders[] = {
    {"circle", ReadCircle<View>}, {"edge", ReadEdge<View>},       {"loop", ReadLoop<View>},
    {"chain", ReadChain<View>},   {"polygon", ReadPolygon<View>},
};

/// The filter member `key` as an int from `low` to `high`; what lies beyond is said and
/// dropped, as Box2D's 16-bit fields do.
template <typename View>
int FilterBits(const Entry<View>& fixture, const char* key, int defaultValue, int low, int high)
{
    const int value = fixture.Int(key, defaultValue);
    if (value < low || value > high)
    {
        const int kept = low < 0 ? int(int16(value)) : int(uint16(value));
        fixture.Report(WorldJsonMessage::e_unused,
                       '"' + std::string(key) + "\" " + std::to_string(value) + " is outside " +
                           std::to_string(low) + " to " + std::to_string(high) + ", read as " +
                           std::to_string(kept));
    }
    return value;
}

template <typename View>
b2Fixture* ReadFixture(WorldJsonSerializer& serializer, b2Body* body, typename View::Value value,
                       const std::string& where)
{
    if (View::IsNull(value))
    {
        return nullptr;
    }
    const Entry<View> fixture(&serializer, value, where);
    if (!fixture.IsObject())
    {
        fixture.Report(WorldJsonMessage::e_skipped, "not an object, fixture skipped");
        return nullptr;
    }
    b2FixtureDef def;
    def.restitution = fixture.Float("restitution");
    def.friction = fixture.Float("friction");
    const float density = fixture.Float("density");
    def.isSensor = fixture.Bool("sensor");
    def.filter.categoryBits = uint16(FilterBits(fixture, "filter-categoryBits", 0x0001, 0, 0xFFFF));
    def.filter.maskBits = uint16(FilterBits(fixture, "filter-maskBits", 0xFFFF, 0, 0xFFFF));
    def.filter.groupIndex = int16(FilterBits(fixture, "filter-groupIndex", 0, -0x8000, 0x7FFF));

    const auto& readers = k_shapeReaders<View>;
    const auto* reader = std::find_if(std::begin(readers), std::end(readers),
                                      [&fixture](const auto& candidate)
                                      { return fixture.Object(candidate.key) != nullptr; });
    if (reader == std::end(readers))
    {
        fixture.Report(WorldJsonMessage::e_dropped,
                       "no shape (\"circle\", \"edge\", \"loop\", \"chain\" or \"polygon\"), "
                       "fixture skipped");
        return nullptr;
    }
    Shapes shapes;
    shapes.keepPolygonStart = serializer.m_keepOrder;
    std::string problem = Broken({UpTo("friction", def.friction, k_maxFactor),
                                  UpTo("restitution", def.restitution, k_maxFactor),
                                  UpTo("density", density, k_maxMass)});
    const Entry<View> shape = fixture.Member(reader->key);
    if (problem.empty())
    {
        def.shape = reader->read(shape, shapes, problem);
    }
    if (def.shape == nullptr)
    {
        fixture.Report(WorldJsonMessage::e_skipped, problem + ", fixture skipped");
        return nullptr;
    }

    // Created without density so that Box2D does not compute the body's mass from the shapes:
    // it asserts on shapes whose mass overflows or whose inertia cancels out, and the mass data
    // that the reader applies afterwards replaces that mass anyway.
    b2Fixture* created = body->CreateFixture(&def);
    created->SetDensity(density);
    NameCreated(serializer.m_fixtureNames, created, fixture.String("name"));
    // The keys before it were looked for: none of them holds an object.
    for (const auto* other = reader + 1; other != std::end(readers); ++other)
    {
        fixture.Unused(other->key, [reader]
                       { return std::string("the shape is read from \"") + reader->key + '"'; });
    }
    fixture.ReportUnused();
    shape.ReportUnused();
    return created;
}

/// Empty when b2Body::SetMassData accepts the mass data, which it ignores but for dynamic
/// bodies: finite numbers, and a rotational inertia left above 0 about the centre of mass
/// where Box2D keeps one.
std::string MassDataProblem(const b2BodyDef& def, const b2MassData& massData)
{
    if (def.type != b2_dynamicBody)
    {
        return std::string();
    }
    std::string problem =
        Broken({AtLeast(UpTo("massData-mass", massData.mass, k_maxMass), k_minMass),
                Coordinates("massData-center", massData.center),
                UpTo("massData-I", massData.I, k_maxInertia)});
    if (problem.empty() && massData.I > 0.0f && !def.fixedRotation)
    {
        const float mass = massData.mass > 0.0f ? massData.mass : 1.0f;
        const float aboutCenter = massData.I - mass * b2Dot(massData.center, massData.center);
        if (!(aboutCenter > 0.0f))
        {
            problem = "\"massData-I\" leaves no rotational inertia about the centre of mass";
        }
        else if (aboutCenter < k_minInertia)
        {
            problem = "\"massData-I\" leaves a rotational inertia about the centre of mass of " +
                      NumberText(aboutCenter) + ", below " + NumberText(k_minInertia);
        }
    }
    return problem;
}

/// The float x for which x + shift rounds nearest to `wanted` (to it, where it can), and not
/// beyond k_maxSpeed, so that the velocity reads again.
float AddendFor(float wanted, float shift)
{
    float candidate = wanted - shift;
    float best = candidate;
    for (int step = 0; step < 8 && std::isfinite(candidate); ++step)
    {
        const float sum = candidate + shift;
        if (sum == wanted)
        {
            return candidate;
        }
        if (std::fabs(sum) <= k_maxSpeed &&
            (std::fabs(best + shift) > k_maxSpeed ||
             std::fabs(sum - wanted) < std::fabs(best + shift - wanted)))
        {
            best = candidate;
        }
        candidate = std::nextafter(candidate, sum < wanted ? INFINITY : -INFINITY);
    }
    return best;
}

/// How a sleeping dynamic body reaches the document's linear velocity exactly without being woken
/// (every velocity setter wakes a body): b2Body::SetMassData adds the angular velocity times each
/// move of the centre of mass, so the body is made with `initial` and, where one move from its
/// origin to the centre cannot land on the velocity, moved through the local centre `middle` first.
struct SleepingVelocity
{
    b2Vec2 initial = b2Vec2_zero;
    bool throughMiddle = false;
    b2Vec2 middle = b2Vec2_zero;
};

/// The float t with t + shift == wanted nearest to wanted - shift, or NaN when none is near.
float BeforeAdding(float wanted, float shift)
{
    const float start = wanted - shift;
    for (int distance = 0; distance <= 4; ++distance)
    {
        float below = start;
        float above = start;
        for (int step = 0; step < distance; ++step)
        {
            below = std::nextafter(below, -INFINITY);
            above = std::nextafter(above, INFINITY);
        }
        if (below + shift == wanted)
        {
            return below;
        }
        if (above + shift == wanted)
        {
            return above;
        }
    }
    return NAN;
}

/// The way for a dynamic body of `def` made asleep to end with def.linearVelocity once its centre
/// of mass is `center`: the shifts are computed as Box2D computes them, from the body's origin
/// (where a new body's centre is) to each centre it is given.
SleepingVelocity VelocityWhileAsleep(const b2BodyDef& def, b2Vec2 center)
{
    const b2Transform xf(def.position, b2Rot(def.angle));
    const b2Vec2 wanted = def.linearVelocity;
    const b2Vec2 shift = b2Cross(def.angularVelocity, b2Mul(xf, center) - def.position);
    SleepingVelocity way;
    way.initial = b2Vec2(AddendFor(wanted.x, shift.x), AddendFor(wanted.y, shift.y));
    if (way.initial + shift == wanted)
    {
        return way;
    }
    // Where the velocity to start from lies in a coarser binade than the one wanted, only some of
    // the floats near it are sums. Two moves through a middle centre round elsewhere: try middles
    // at growing distances, from a few floats of the body's world position (a smaller move would
    // not move the centre's world point) to where the first move's velocity reaches a finer
    // binade, until both components land.
    constexpr int k_reach = 3;
    const float span = std::max({std::fabs(def.position.x) + std::fabs(center.x),
                                 std::fabs(def.position.y) + std::fabs(center.y), 1.0f});
    const float farthest = 4.0f * (std::max(std::fabs(wanted.x), std::fabs(wanted.y)) + 1.0f) /
                           std::fabs(def.angularVelocity);
    const b2Vec2 end = b2Mul(xf, center);
    for (float step = std::nextafter(span, INFINITY) - span;
         step <= farthest && std::isfinite(step); step *= 8.0f)
    {
        for (int dy = -k_reach; dy <= k_reach; ++dy)
        {
            for (int dx = -k_reach; dx <= k_reach; ++dx)
            {
                const b2Vec2 middle(center.x + step * float(dx), center.y + step * float(dy));
                const b2Vec2 through = b2Mul(xf, middle);
                const b2Vec2 first = b2Cross(def.angularVelocity, through - def.position);
                const b2Vec2 last = b2Cross(def.angularVelocity, end - through);
                const b2Vec2 between(BeforeAdding(wanted.x, last.x),
                                     BeforeAdding(wanted.y, last.y));
                const b2Vec2 initial(BeforeAdding(between.x, first.x),
                                     BeforeAdding(between.y, first.y));
                if (std::isfinite(initial.x) && std::isfinite(initial.y) &&
                    std::isfinite(middle.x) && std::isfinite(middle.y))
                {
                    way.initial = initial;
                    way.throughMiddle = true;
                    way.middle = middle;
                    return way;
                }
            }
        }
    }
    return way;
}

/// Says that the elements of the array `key` of `owner` after the null one at `end`, where the
/// reader stopped, are not read (when any of them is not null).
template <typename View>
void ReportUnread(const Entry<View>& owner, const char* key, typename View::Value array,
                  Json::ArrayIndex end)
{
    Json::ArrayIndex unread = 0;
    View::Elements(array,
                   [&](Json::ArrayIndex i, typename View::Value element)
                   {
                       unread += i > end && !View::IsNull(element) ? 1 : 0;
                       return true;
                   });
    if (end < View::Size(array) && unread > 0)
    {
        owner.Report(
            WorldJsonMessage::e_dropped,
            owner.Quoted(key) + " ends at its null element " + std::to_string(end) + ", the " +
                (unread == 1 ? std::string("element") : std::to_string(unread) + " elements") +
                " after it " + (unread == 1 ? "is" : "are") + " not read");
    }
}

/// The trap of a dynamic body without mass data: Box2D gives it a mass of 1, and without
/// rotational inertia it does not turn, whatever its fixtures' densities would give.
template <typename View>
void WarnOfMassData(const Entry<View>& body, const b2Body* created, const b2MassData& massData)
{
    if (created->GetType() != b2_dynamicBody || massData.mass > 0.0f)
    {
        return;
    }
    bool dense = false;
    for (const b2Fixture* f = created->GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        dense = dense || f->GetDensity() > 0.0f;
    }
    const bool turns = massData.I > 0.0f || created->IsFixedRotation();
    if (!dense && !turns)
    {
        // Box2D gives a dynamic body without density the same mass 1 and no rotation: the
        // library writes such a body without mass data, and nothing is lost.
        return;
    }
    body.Report(WorldJsonMessage::e_warning,
                std::string(turns ? "dynamic body without \"massData-mass\" gets mass 1"
                                  : "dynamic body without mass data gets mass 1 and no rotation") +
                    (dense ? ", whatever its fixtures' densities" : ""));
}

template <typename View>
b2Body* ReadBody(WorldJsonSerializer& serializer, b2World* world, typename View::Value value,
                 const std::string& where)
{
    const Entry<View> body(&serializer, value, where);
    if (!body.IsObject())
    {
        body.Report(WorldJsonMessage::e_skipped, "not an object, body skipped");
        return nullptr;
    }
    const int type = body.Int("type", 0);
    if (type < b2_staticBody || type > b2_dynamicBody)
    {
        body.Report(WorldJsonMessage::e_skipped,
                    "\"type\" " + std::to_string(type) + " is not 0, 1 or 2, body skipped");
        return nullptr;
    }
    b2BodyDef def;
    def.type = b2BodyType(type);
    def.position = body.Vector("position");
    def.angle = body.Float("angle");
    def.linearVelocity = body.Vector("linearVelocity");
    def.angularVelocity = body.Float("angularVelocity");
    def.linearDamping = body.Float("linearDamping");
    def.angularDamping = body.Float("angularDamping");
    def.gravityScale = body.Float("gravityScale", 1.0f);
    def.allowSleep = body.Bool("allowSleep", true);
    def.awake = body.Bool("awake", false);
    def.fixedRotation = body.Bool("fixedRotation", false);
    def.bullet = body.Bool("bullet", false);
    compat::SetActive(def, body.Bool("active", true));

    b2MassData massData;
    massData.mass = body.Float("massData-mass");
    massData.center = body.Vector("massData-center");
    massData.I = body.Float("massData-I");

    std::string problem =
        Broken({Coordinates("position", def.position), Within("angle", def.angle, k_maxAngle),
                Within("linearVelocity", def.linearVelocity, k_maxSpeed),
                Within("angularVelocity", def.angularVelocity, k_maxSpeed),
                UpTo("linearDamping", def.linearDamping, k_maxRate),
                UpTo("angularDamping", def.angularDamping, k_maxRate),
                Within("gravityScale", def.gravityScale, k_maxFactor)});
    if (problem.empty())
    {
        problem = MassDataProblem(def, massData);
    }
    if (!problem.empty())
    {
        body.Report(WorldJsonMessage::e_skipped, problem + ", body skipped");
        return nullptr;
    }

    const b2Vec2 velocity = def.linearVelocity;
    SleepingVelocity asleep;
    if (def.type == b2_dynamicBody && !def.awake)
    {
        asleep = VelocityWhileAsleep(def, massData.center);
        def.linearVelocity = asleep.initial;
    }
    b2Body* created = world->CreateBody(&def);
    def.linearVelocity = velocity;
    NameCreated(serializer.m_bodyNames, created, body.String("name"));
    const typename View::Value* fixtures = body.Array("fixture");
    body.ReportUnused();
    if (fixtures != nullptr)
    {
        std::string place = where + " fixture ";
        const size_t prefix = place.size();
        const Json::ArrayIndex end = ForEachElement<View>(
            *fixtures, [&](typename View::Value fixture, Json::ArrayIndex i)
            { ReadFixture<View>(serializer, created, fixture, Place(place, prefix, i)); });
        ReportUnread(body, "fixture", *fixtures, end);
    }
    WarnOfMassData(body, created, massData);
    if (def.type != b2_dynamicBody)
    {
        // Box2D keeps mass data of dynamic bodies only.
        const auto notDynamic = [] { return "the body is not dynamic"; };
        if (massData.mass != 0.0f)
        {
            body.Unused("massData-mass", notDynamic);
        }
        if (!(massData.center.x == 0.0f && massData.center.y == 0.0f))
        {
            body.Unused("massData-center", notDynamic);
        }
        if (massData.I != 0.0f)
        {
            body.Unused("massData-I", notDynamic);
        }
    }
    if (asleep.throughMiddle)
    {
        b2MassData middle = massData;
        middle.center = asleep.middle;
        middle.I = 0.0f;
        created->SetMassData(&middle);
    }
    created->SetMassData(&massData);
    // SetMassData moves the centre of mass and adds the angular velocity's share to the linear
    // velocity, but the document holds the centre's own velocity: put it back. A sleeping body
    // was made with a velocity that the shift turns into its own (setting one would wake it),
    // exactly (through a middle centre where one move cannot land on it), else to within a
    // rounding.
    if (created->IsAwake() || (def.linearVelocity.x == 0.0f && def.linearVelocity.y == 0.0f))
    {
        created->SetLinearVelocity(def.linearVelocity);
    }
    return created;
}

/// What one joint reader needs: the joint's object, its two bodies and the joints read so far.
template <typename View> struct JointContext
{
    const Entry<View>& joint;
    b2World* world;
    b2Body* bodyA;
    b2Body* bodyB;
    bool collideConnected;
    const std::vector<b2Joint*>& readJoints;

    template <typename Def> void Fill(Def& def) const
    {
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        def.collideConnected = collideConnected;
    }
    template <typename Def> void Anchors(Def& def) const
    {
        def.localAnchorA = joint.Vector("anchorA");
        def.localAnchorB = joint.Vector("anchorB");
    }
    /// The spring of the members `frequencyKey` (Hz) and `dampingRatioKey`.
    compat::Spring Spring(const char* frequencyKey, const char* dampingRatioKey) const
    {
        compat::Spring spring;
        spring.frequencyHz = joint.Float(frequencyKey);
        spring.dampingRatio = joint.Float(dampingRatioKey);
        return spring;
    }
    /// Says that the spring members are not used when the spring that was asked for got no
    /// stiffness: no body it joins is dynamic, so it has no mass to act on.
    void SpringUnlessStiff(const compat::Spring& spring, float stiffness, const char* frequencyKey,
                           const char* dampingRatioKey) const
    {
        if (spring.frequencyHz > 0.0f && !(stiffness > 0.0f))
        {
            const auto reason = [] { return "the spring has no mass to act on, read as none"; };
            joint.Unused(frequencyKey, reason);
            joint.Unused(dampingRatioKey, reason);
        }
    }
    b2Joint* Skip(const std::string& why) const
    {
        joint.Report(WorldJsonMessage::e_skipped, why + ", joint skipped");
        return nullptr;
    }
    /// Creates the joint of `def` when every limit holds; skips it otherwise.
    b2Joint* Create(const b2JointDef& def, std::initializer_list<Limit> limits) const
    {
        const std::string problem = Broken(limits);
        return problem.empty() ? world->CreateJoint(&def) : Skip(problem);
    }
};

/// `joint` when the limits hold for what it will be written as; otherwise it is destroyed and
/// skipped.
template <typename View>
b2Joint* KeepIf(const JointContext<View>& c, b2Joint* joint, std::initializer_list<Limit> limits)
{
    const std::string problem = Broken(limits);
    if (problem.empty())
    {
        return joint;
    }
    c.world->DestroyJoint(joint);
    return c.Skip(problem + " once written");
}

/// The limits of a spring read by JointContext::Spring: a frequency of 0 or less is no spring.
Limit SpringFrequency(const char* key, const compat::Spring& spring)
{
    const Limit limit = Within(key, spring.frequencyHz, k_maxRate);
    return spring.frequencyHz > 0.0f ? AtLeast(limit, k_minFrequency) : limit;
}
Limit SpringDampingRatio(const char* key, const compat::Spring& spring)
{
    return UpTo(key, spring.dampingRatio, k_maxFactor);
}

/// The limits of the local anchors that JointContext::Anchors read.
template <typename Def> Limit AnchorA(const Def& def)
{
    return Coordinates("anchorA", def.localAnchorA);
}
template <typename Def> Limit AnchorB(const Def& def)
{
    return Coordinates("anchorB", def.localAnchorB);
}

template <typename View>
b2Joint* ReadRevolute(const JointContext<View>& c)
{
    b2RevoluteJointDef def;
    c.Fill(def);
    c.Anchors(def);
    def.referenceAngle = c.joint.Float("refAngle");
    def.enableLimit = c.joint.Bool("enableLimit");
    def.lowerAngle = c.joint.Float("lowerLimit");
    def.upperAngle = c.joint.Float("upperLimit");
    def.enableMotor = c.joint.Bool("enableMotor");
    def.motorSpeed = c.joint.Float("motorSpeed");
    def.maxMotorTorque = c.joint.Float("maxMotorTorque");
    c.joint.Ignore("jointSpeed"); // what the joint did when it was written
    return c.Create(def,
                    {AnchorA(def), AnchorB(def), Within("refAngle", def.referenceAngle, k_maxAngle),
                     Within("lowerLimit", def.lowerAngle, k_maxAngle),
                     Within("upperLimit", def.upperAngle, k_maxAngle),
                     Within("motorSpeed", def.motorSpeed, k_maxSpeed),
                     UpTo("maxMotorTorque", def.maxMotorTorque, k_maxForce)});
}

template <typename View>
b2Joint* ReadPrismatic(const JointContext<View>& c)
{
    b2PrismaticJointDef def;
    c.Fill(def);
    c.Anchors(def);
    const bool axisA = c.joint.Find("localAxisA") != nullptr;
    def.localAxisA = axisA ? c.joint.Vector("localAxisA") : c.joint.Vector("localAxis1");
    if (axisA)
    {
        c.joint.Unused("localAxis1", [] { return "\"localAxisA\" is given"; });
    }
    def.referenceAngle = c.joint.Float("refAngle");
    def.enableLimit = c.joint.Bool("enableLimit");
    def.lowerTranslation = c.joint.Float("lowerLimit");
    def.upperTranslation = c.joint.Float("upperLimit");
    def.enableMotor = c.joint.Bool("enableMotor");
    def.motorSpeed = c.joint.Float("motorSpeed");
    def.maxMotorForce = c.joint.Float("maxMotorForce");
    if (!(def.lowerTranslation <= def.upperTranslation))
    {
        return c.Skip("\"lowerLimit\" is not at most \"upperLimit\"");
    }
    b2Joint* joint =
        c.Create(def, {AnchorA(def), AnchorB(def), Coordinates("localAxisA", def.localAxisA),
                       Within("refAngle", def.referenceAngle, k_maxAngle),
                       Within("lowerLimit", def.lowerTranslation, k_maxLength),
                       Within("upperLimit", def.upperTranslation, k_maxLength),
                       Within("motorSpeed", def.motorSpeed, k_maxSpeed),
                       UpTo("maxMotorForce", def.maxMotorForce, k_maxForce)});
    if (joint != nullptr)
    {
        // The joint keeps its axis normalised; the writer writes the one read here again.
        RememberAxis(c.world, static_cast<b2PrismaticJoint*>(joint)->GetLocalAxisA(),
                     def.localAxisA);
    }
    return joint;
}

template <typename View>
b2Joint* ReadDistance(const JointContext<View>& c)
{
    b2DistanceJointDef def;
    c.Fill(def);
    c.Anchors(def);
    // The spring first: its members are reported before "length", whatever the argument order.
    const compat::Spring spring = c.Spring("frequency", "dampingRatio");
    const float length = c.joint.Float("length");
    const std::string problem =
        Broken({AnchorA(def), AnchorB(def), Length("length", length),
                SpringFrequency("frequency", spring), SpringDampingRatio("dampingRatio", spring)});
    if (!problem.empty())
    {
        return c.Skip(problem);
    }
    compat::SetDistance(def, length, spring);
    c.SpringUnlessStiff(spring, def.stiffness, "frequency", "dampingRatio");
    return c.world->CreateJoint(&def);
}

template <typename View>
b2Joint* ReadPulley(const JointContext<View>& c)
{
    b2PulleyJointDef def;
    c.Fill(def);
    def.groundAnchorA = c.joint.Vector("groundAnchorA");
    def.groundAnchorB = c.joint.Vector("groundAnchorB");
    c.Anchors(def);
    def.lengthA = c.joint.Float("lengthA");
    def.lengthB = c.joint.Float("lengthB");
    def.ratio = c.joint.Float("ratio");
    if (def.ratio == 0.0f)
    {
        return c.Skip("\"ratio\" is 0");
    }
    b2Joint* joint = c.Create(def, {Coordinates("groundAnchorA", def.groundAnchorA),
                                    Coordinates("groundAnchorB", def.groundAnchorB), AnchorA(def),
                                    AnchorB(def), UpTo("lengthA", def.lengthA, k_maxPulleyLength),
                                    UpTo("lengthB", def.lengthB, k_maxPulleyLength),
                                    AtLeast(Within("ratio", def.ratio, k_maxFactor), k_minRatio)});
    // The pulley keeps world anchors only: the writer writes the local ones read here again,
    // or where it has forgotten them, ones it recovers, which must lie within the limits too.
    if (joint != nullptr)
    {
        RememberAnchor(def.bodyA, AnchorKind::e_local, joint->GetAnchorA(), def.localAnchorA);
        RememberAnchor(def.bodyB, AnchorKind::e_local, joint->GetAnchorB(), def.localAnchorB);
    }
    return joint != nullptr
               ? KeepIf(c, joint,
                        {Coordinates("anchorA", StableLocalPoint(def.bodyA, joint->GetAnchorA())),
                         Coordinates("anchorB", StableLocalPoint(def.bodyB, joint->GetAnchorB()))})
               : nullptr;
}

template <typename View>
b2Joint* ReadMouse(const JointContext<View>& c)
{
    b2MouseJointDef def;
    c.Fill(def);
    // The definition's target is where the joint takes hold of body B.
    def.target = c.joint.Vector("anchorB");
    def.maxForce = c.joint.Float("maxForce");
    const compat::Spring spring = c.Spring("frequency", "dampingRatio");
    const b2Vec2 target = c.joint.Vector("target");
    const std::string problem =
        Broken({Coordinates("anchorB", def.target), Coordinates("target", target),
                UpTo("maxForce", def.maxForce, k_maxForce), SpringFrequency("frequency", spring),
                SpringDampingRatio("dampingRatio", spring)});
    if (!problem.empty())
    {
        return c.Skip(problem);
    }
    compat::SetMouseSpring(def, spring);
    c.SpringUnlessStiff(spring, def.stiffness, "frequency", "dampingRatio");
    b2MouseJoint* joint = static_cast<b2MouseJoint*>(c.world->CreateJoint(&def));
    joint->SetTarget(target);
    // Its anchor is kept in body B's coordinates: the writer writes the world point read here
    // again, or one it recovers, which must lie within the limits too.
    RememberAnchor(def.bodyB, AnchorKind::e_world, joint->GetAnchorB(), def.target);
    return KeepIf(c, joint,
                  {Coordinates("anchorB", StableWorldPoint(def.bodyB, joint->GetAnchorB()))});
}

/// The revolute or prismatic joint that the gear member `key` names, or null with `problem`.
template <typename View>
b2Joint* GearPart(const JointContext<View>& c, const char* key, std::string& problem)
{
    const int index = c.joint.Int(key);
    b2Joint* part = unsigned(index) < c.readJoints.size() ? c.readJoints[size_t(index)] : nullptr;
    if (part == nullptr)
    {
        problem = c.joint.Quoted(key) + " " + std::to_string(index) + " names no joint read before";
    }
    else if (part->GetType() != e_revoluteJoint && part->GetType() != e_prismaticJoint)
    {
        problem = c.joint.Quoted(key) + " names a joint that is not revolute or prismatic";
    }
    else if (part->GetBodyB()->GetType() != b2_dynamicBody)
    {
        problem = c.joint.Quoted(key) + " names a joint whose body B is not dynamic";
    }
    else if (!compat::IsActive(part->GetBodyA()) || !compat::IsActive(part->GetBodyB()))
    {
        // The gear's solver reads the island places of all four bodies, which inactive
        // bodies do not have.
        problem = c.joint.Quoted(key) + " names a joint with a body that is not active";
    }
    else
    {
        return part;
    }
    return nullptr;
}

template <typename View>
b2Joint* ReadGear(const JointContext<View>& c)
{
    b2GearJointDef def;
    c.Fill(def);
    std::string problem;
    def.joint1 = GearPart(c, "joint1", problem);
    if (def.joint1 != nullptr)
    {
        def.joint2 = GearPart(c, "joint2", problem);
    }
    def.ratio = c.joint.Float("ratio");
    if (def.joint2 == nullptr)
    {
        return c.Skip(problem);
    }
    // Box2D couples the joints' bodies B, whatever the entry's "bodyA" and "bodyB" say.
    def.bodyA = def.joint1->GetBodyB();
    def.bodyB = def.joint2->GetBodyB();
    const struct
    {
        const char* key;
        const b2Body* given;
        const b2Body* used;
        const char* part;
    } bodies[] = {{"bodyA", c.bodyA, def.bodyA, "joint1"}, {"bodyB", c.bodyB, def.bodyB, "joint2"}};
    for (const auto& body : bodies)
    {
        if (body.given != body.used)
        {
            c.joint.Unused(body.key,
                           [&] {
                               return std::string("a gear joint moves body B of ") +
                                      c.joint.Quoted(body.part);
                           });
        }
    }
    if (def.bodyA == def.bodyB)
    {
        return c.Skip("\"joint1\" and \"joint2\" move the same body");
    }
    return c.Create(def, {AtLeast(Within("ratio", def.ratio, k_maxFactor), k_minRatio)});
}

template <typename View>
b2Joint* ReadWheel(const JointContext<View>& c)
{
    b2WheelJointDef def;
    c.Fill(def);
    c.Anchors(def);
    def.localAxisA = c.joint.Vector("localAxisA");
    def.enableMotor = c.joint.Bool("enableMotor");
    def.motorSpeed = c.joint.Float("motorSpeed");
    def.maxMotorTorque = c.joint.Float("maxMotorTorque");
    const compat::Spring spring = c.Spring("springFrequency", "springDampingRatio");
    const std::string problem =
        Broken({AnchorA(def), AnchorB(def), Coordinates("localAxisA", def.localAxisA),
                Within("motorSpeed", def.motorSpeed, k_maxSpeed),
                UpTo("maxMotorTorque", def.maxMotorTorque, k_maxForce),
                SpringFrequency("springFrequency", spring),
                SpringDampingRatio("springDampingRatio", spring)});
    if (!problem.empty())
    {
        return c.Skip(problem);
    }
    // Box2D uses the wheel's axis as given (it normalises a prismatic one): an axis that is not
    // of unit length scales the joint's constraint and its spring and can make them blow up. A
    // zero axis (a missing one) constrains nothing and stays.
    const float length = def.localAxisA.Length();
    if (length > 0.0f && std::fabs(length - 1.0f) > k_axisTolerance)
    {
        c.joint.Report(WorldJsonMessage::e_note, "\"localAxisA\" of length " + NumberText(length) +
                                                     " normalised to length 1");
        def.localAxisA *= 1.0f / length;
    }
    compat::SetWheelSpring(def, spring);
    c.SpringUnlessStiff(spring, def.stiffness, "springFrequency", "springDampingRatio");
    return c.world->CreateJoint(&def);
}

template <typename View>
b2Joint* ReadWeld(const JointContext<View>& c)
{
    b2WeldJointDef def;
    c.Fill(def);
    c.Anchors(def);
    c.joint.Ignore("refAngle"); // the format's weld joint is made without its reference angle
    def.referenceAngle = 0.0f;
    return c.Create(def, {AnchorA(def), AnchorB(def)});
}

template <typename View>
b2Joint* ReadFriction(const JointContext<View>& c)
{
    b2FrictionJointDef def;
    c.Fill(def);
    c.Anchors(def);
    def.maxForce = c.joint.Float("maxForce");
    def.maxTorque = c.joint.Float("maxTorque");
    return c.Create(def, {AnchorA(def), AnchorB(def), UpTo("maxForce", def.maxForce, k_maxForce),
                          UpTo("maxTorque", def.maxTorque, k_maxForce)});
}

template <typename View>
b2Joint* ReadRope(const JointContext<View>& c)
{
    b2DistanceJointDef def;
    c.Fill(def);
    c.Anchors(def);
    const float maxLength = c.joint.Float("maxLength");
    compat::SetRope(def, maxLength);
    return c.Create(def, {AnchorA(def), AnchorB(def), Length("maxLength", maxLength)});
}

/// 1/m + |r|^2/I of `body`, r from its centre of mass to the local point `anchor` (0 for a body
/// that is not dynamic). It does not change as the body moves.
double InverseMassAt(const b2Body* body, b2Vec2 anchor)
{
    if (body->GetType() != b2_dynamicBody)
    {
        return 0.0;
    }
    const double mass = body->GetMass();
    const b2Vec2 c = body->GetLocalCenter();
    const double aboutCenter =
        double(body->GetInertia()) - mass * (double(c.x) * c.x + double(c.y) * c.y);
    const double rx = double(anchor.x) - c.x;
    const double ry = double(anchor.y) - c.y;
    const bool turns = !body->IsFixedRotation() && aboutCenter > 0.0;
    return (mass > 0.0 ? 1.0 / mass : 0.0) + (turns ? (rx * rx + ry * ry) / aboutCenter : 0.0);
}

template <typename Joint> double InverseMassOf(b2Joint* joint)
{
    Joint* kind = static_cast<Joint*>(joint);
    return InverseMassAt(joint->GetBodyA(), kind->GetLocalAnchorA()) +
           InverseMassAt(joint->GetBodyB(), kind->GetLocalAnchorB());
}

/// Empty when the sum over `joint`'s bodies of InverseMassAt its anchors, which bounds the
/// entries of the joint's mass matrix but for the share of the bodies' separation along a
/// prismatic or wheel axis, is at most k_maxInverseMass; else why not. Gear joints couple joints
/// checked before them, with a ratio of bounded size.
std::string InverseMassProblem(b2Joint* joint)
{
    double inverseMass = 0.0;
    switch (joint->GetType())
    {
    case e_revoluteJoint:
        inverseMass = InverseMassOf<b2RevoluteJoint>(joint);
        break;
    case e_prismaticJoint:
        inverseMass = InverseMassOf<b2PrismaticJoint>(joint);
        break;
    case e_distanceJoint:
        inverseMass = InverseMassOf<b2DistanceJoint>(joint);
        break;
    case e_pulleyJoint:
        inverseMass =
            InverseMassAt(joint->GetBodyA(),
                          joint->GetBodyA()->GetLocalPoint(joint->GetAnchorA())) +
            InverseMassAt(joint->GetBodyB(), joint->GetBodyB()->GetLocalPoint(joint->GetAnchorB()));
        break;
    case e_mouseJoint:
        // A mouse joint pulls body B alone.
        inverseMass =
            InverseMassAt(joint->GetBodyB(), joint->GetBodyB()->GetLocalPoint(joint->GetAnchorB()));
        break;
    case e_wheelJoint:
        inverseMass = InverseMassOf<b2WheelJoint>(joint);
        break;
    case e_weldJoint:
        inverseMass = InverseMassOf<b2WeldJoint>(joint);
        break;
    case e_frictionJoint:
        inverseMass = InverseMassOf<b2FrictionJoint>(joint);
        break;
    default:
        break;
    }
    if (inverseMass <= double(k_maxInverseMass))
    {
        return std::string();
    }
    return "the bodies are too light for the anchors: an inverse mass of " +
           NumberText(float(std::min(inverseMass, 1e38))) + " 1/kg, above " +
           NumberText(k_maxInverseMass);
}

template <typename View> struct JointReader
{
    const char* type;
    b2Joint* (*read)(const JointContext<View>&);
};

template <typename View>
const JointReader<View> k_jointReaders[] = {
    {"revolute", ReadRevolute<View>}, {"prismatic", ReadPrismatic<View>},
    {"distance", ReadDistance<View>}, {"pulley", ReadPulley<View>},
    {"mouse", ReadMouse<View>},       {"gear", ReadGear<View>},
    {"wheel", ReadWheel<View>},       {"weld", ReadWeld<View>},
    {"friction", ReadFriction<View>}, {"rope", ReadRope<View>},
};

template <typename View>
b2Joint* ReadJoint(WorldJsonSerializer& serializer, b2World* world, typename View::Value value,
                   const std::string& where)
{
    const Entry<View> joint(&serializer, value, where);
    if (!joint.IsObject())
    {
        joint.Report(WorldJsonMessage::e_skipped, "not an object, joint skipped");
        return nullptr;
    }
    const char* const keys[] = {"bodyA", "bodyB"};
    const int indices[] = {joint.Int(keys[0]), joint.Int(keys[1])};
    const std::vector<b2Body*>& bodies = serializer.m_readBodies;
    for (int i = 0; i < 2; ++i)
    {
        if (unsigned(indices[i]) >= bodies.size())
        {
            joint.Report(WorldJsonMessage::e_dropped,
                         std::string(keys[i]) + " " + std::to_string(indices[i]) +
                             " is not a body index (" + std::to_string(bodies.size()) +
                             (bodies.size() == 1 ? " body" : " bodies") + "), joint skipped");
            return nullptr;
        }
    }
    const std::string type = joint.String("type");
    const auto& readers = k_jointReaders<View>;
    const auto known = std::find_if(std::begin(readers), std::end(readers),
                                    [&type](const auto& reader) { return type == reader.type; });
    if (known == std::end(readers))
    {
        joint.Report(WorldJsonMessage::e_dropped,
                     joint.Find("type") == nullptr
                         ? std::string("no \"type\", joint skipped")
                         : "\"type\" \"" + Printable(type) +
                               "\" is not a joint type of the format, joint skipped");
        return nullptr;
    }
    for (const auto& reader : readers)
    {
        if (type != reader.type)
        {
            continue;
        }
        b2Body* bodyA = bodies[size_t(indices[0])];
        b2Body* bodyB = bodies[size_t(indices[1])];
        const JointContext<View> context = {
            joint, world, bodyA, bodyB, joint.Bool("collideConnected"), serializer.m_readJoints};
        for (const int index : indices)
        {
            if (bodies[size_t(index)] == nullptr)
            {
                return context.Skip("body " + std::to_string(index) + " was skipped");
            }
        }
        if (bodyA == bodyB)
        {
            return context.Skip("\"bodyA\" and \"bodyB\" are the same body");
        }
        b2Joint* created = reader.read(context);
        const std::string inverseMass =
            created != nullptr ? InverseMassProblem(created) : std::string();
        if (!inverseMass.empty())
        {
            world->DestroyJoint(created);
            return context.Skip(inverseMass);
        }
        if (created != nullptr)
        {
            NameCreated(serializer.m_jointNames, created, joint.String("name"));
            joint.ReportUnused();
        }
        return created;
    }
    return nullptr;
}

/// Whether a joint entry's "type" (the last one, as jsoncpp keeps it) is "gear".
template <typename View> bool IsGearEntry(typename View::Value value)
{
    if (View::Type(value) != Json::objectValue)
    {
        return false;
    }
    bool gear = false;
    View::Members(value,
                  [&gear](const char* name, size_t length, typename View::Value member)
                  {
                      if (length == 4 && std::memcmp(name, "type", 4) == 0)
                      {
                          const char* begin = nullptr;
                          const char* end = nullptr;
                          gear = View::GetString(member, &begin, &end) && end - begin == 4 &&
                                 std::memcmp(begin, "gear", 4) == 0;
                      }
                  });
    return gear;
}

/// Where the first text after the document's value (past white space and comments, which
/// jsoncpp's reader passes over and then stops) begins, or npos when there is none.
size_t TextAfterDocument(std::string_view text, const Json::Value& value)
{
    size_t i = size_t(value.getOffsetLimit());
    while (i < text.size())
    {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
        {
            ++i;
        }
        else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/')
        {
            i = text.find('\n', i);
        }
        else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*')
        {
            const size_t end = text.find("*/", i + 2);
            if (end == std::string::npos)
            {
                return i;
            }
            i = end + 2;
        }
        else
        {
            return i;
        }
    }
    return std::string::npos;
}

/// Says that the text after the document, from `offset` on, is not read.
void ReportTextAfter(const WorldJsonSerializer& serializer, std::string_view text, size_t offset)
{
    if (offset == std::string::npos)
    {
        return;
    }
    const size_t lineStart = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    const size_t line = 1 + size_t(std::count(text.begin(), text.begin() + long(offset), '\n'));
    const size_t column = lineStart == std::string::npos ? offset + 1 : offset - lineStart;
    serializer.Say(WorldJsonMessage::e_unused, "world: text after the document's end, at line " +
                                                   std::to_string(line) + ", column " +
                                                   std::to_string(column) + ", is not read");
}

/// Parses a whole document with comments allowed. On failure `report` holds jsoncpp's
/// report, or the text of what it threw (it throws on nesting deeper than its stack limit).
/// `after` is where the text after the document begins (TextAfterDocument).
bool ParseDocument(std::string_view text, Json::Value& value, std::string& report, size_t& after)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::Reader reader;
    try
    {
        // The pointer form reads the caller's text in place; the string form copies it first.
        if (reader.parse(text.data(), text.data() + text.size(), value, true))
        {
            after = TextAfterDocument(text, value);
            return true;
        }
        report = reader.getFormattedErrorMessages();
    }
    catch (const std::exception& error)
    {
        report = std::string(error.what()) + "\n";
    }
#pragma GCC diagnostic pop
    return false;
}

/// A text with the bytes after it that simdjson reads past its end (zeros). Only the padding
/// is written when it is made: the text's own pages are touched when the text is put in.
class PaddedText
{
public:
    PaddedText() = default;
    /// Room for `size` bytes; throws std::bad_alloc when there is not enough memory.
    explicit PaddedText(size_t size)
        : m_data(new char[size + simdjson::SIMDJSON_PADDING]), m_size(size)
    {
        std::memset(m_data.get() + size, 0, simdjson::SIMDJSON_PADDING);
    }
    explicit PaddedText(std::string_view text) : PaddedText(text.size())
    {
        std::memcpy(m_data.get(), text.data(), text.size());
    }

    char* Data() { return m_data.get(); }
    size_t Size() const { return m_size; }
    std::string_view View() const { return std::string_view(m_data.get(), m_size); }
    /// Keeps the first `size` bytes only.
    void Shrink(size_t size)
    {
        m_size = std::min(size, m_size);
        std::memset(m_data.get() + m_size, 0, simdjson::SIMDJSON_PADDING);
    }
    void Release()
    {
        m_data.reset();
        m_size = 0;
    }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
};

/// The `//` comments that BlankComments blanked, to put back where the text goes through the
/// tree after all.
struct BlankedComments
{
    std::vector<std::pair<size_t, size_t>> ranges; ///< offset and length of each
    std::string bytes;                              ///< their bytes, one after the other

    void Restore(char* data) const
    {
        size_t from = 0;
        for (const auto& range : ranges)
        {
            std::memcpy(data + range.first, bytes.data() + from, range.second);
            from += range.second;
        }
    }
};

/// The whole of an open file into `text`: a regular file read once into a buffer of its size
/// with the padding simdjson needs (a growing buffer and its copy would hold the text up to
/// three times over), anything else (a pipe, a device) as a stream of at most k_maxStreamBytes.
/// Empty when that is all, else why not.
std::string ReadAll(std::ifstream& file, bool regular, PaddedText& text)
{
    std::streamoff size = 0;
    if (regular)
    {
        file.seekg(0, std::ios::end);
        size = file.tellg();
        file.seekg(0, std::ios::beg);
    }
    if (size > 0)
    {
        text = PaddedText(size_t(size));
        file.read(text.Data(), size);
        text.Shrink(size_t(file.gcount()));
    }
    if (!file.good() || size <= 0)
    {
        // Not seekable or shorter than reported: read what remains as a stream, in pieces.
        file.clear();
        std::string whole(text.View());
        char piece[1 << 16];
        while (file.read(piece, sizeof piece), file.gcount() > 0)
        {
            if (!regular && whole.size() + size_t(file.gcount()) > k_maxStreamBytes)
            {
                return "is not a regular file and gives more than " +
                       std::to_string(k_maxStreamBytes >> 20) + " MiB";
            }
            whole.append(piece, size_t(file.gcount()));
        }
        text = PaddedText();
        text = PaddedText(whole);
    }
    return std::string();
}

template <typename View>
b2World* ReadWorld(WorldJsonSerializer& serializer, typename View::Value value);

/// The world of an entry point's own document (a tree, which it empties as it goes, or
/// simdjson's), with anything thrown reported instead of escaping.
template <typename View>
b2World* BuildWorld(WorldJsonSerializer& serializer, typename View::Value value)
{
    try
    {
        return ReadWorld<View>(serializer, value);
    }
    catch (const std::exception& error)
    {
        serializer.Say(WorldJsonMessage::e_failure,
                       std::string("Could not build the world: ") + error.what());
        return nullptr;
    }
}

bool IsJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/// Whether a `//` comment after the byte `before` (outside strings; after white space and
/// comments) is white space to jsoncpp's reader as it is to a parser of plain JSON once the
/// comment is blanked: after a value (a number, true, false, null, an object or an array),
/// a comma, a colon, an object's opening brace, or at the start. Not after a string, which
/// may be a key (jsoncpp takes no comment between a key and its colon), nor after an array's
/// opening bracket (jsoncpp takes no comment in an empty array).
bool CommentMayFollow(char before)
{
    switch (before)
    {
    case ',':
    case ':':
    case '{':
    case '}':
    case ']':
    case 'e': // true, false
    case 'l': // null
        return true;
    default:
        return before >= '0' && before <= '9';
    }
}

/// Turns every `//` comment of the text into spaces, as far as the line's end ('\n' or a lone
/// '\r', as jsoncpp ends it), where jsoncpp's reader takes it as white space, and notes it in
/// `blanked`. False (the text to go through jsoncpp's tree) at any other '/' outside strings:
/// a comment where jsoncpp's reader does not take one, a block comment, a slash that begins
/// no comment. Strings are told apart by their quotes, counted between slashes; a text with
/// a backslash anywhere is walked byte by byte instead, as its quotes may be escaped.
bool BlankComments(char* data, size_t size, BlankedComments& blanked)
{
    const bool escapes = std::memchr(data, '\\', size) != nullptr;
    bool inString = false;
    size_t from = 0; // the string state is known up to here
    while (from < size)
    {
        const char* slash = static_cast<const char*>(std::memchr(data + from, '/', size - from));
        if (slash == nullptr)
        {
            return true;
        }
        const size_t at = size_t(slash - data);
        if (!escapes)
        {
            const size_t quotes = size_t(std::count(data + from, data + at, '"'));
            inString = inString != ((quotes & 1) != 0);
        }
        else
        {
            size_t i = from;
            for (; i < at; ++i)
            {
                if (inString && data[i] == '\\')
                {
                    ++i; // the escaped byte (the slash itself, maybe)
                }
                else if (data[i] == '"')
                {
                    inString = !inString;
                }
            }
            if (i > at)
            {
                from = at + 1; // an escaped slash, in a string
                continue;
            }
        }
        if (inString)
        {
            from = at + 1;
            continue;
        }
        if (at + 1 >= size || data[at + 1] != '/')
        {
            return false;
        }
        size_t before = at;
        while (before > 0 && IsJsonSpace(data[before - 1]))
        {
            --before;
        }
        if (before > 0 && !CommentMayFollow(data[before - 1]))
        {
            return false;
        }
        size_t end = at + 2;
        while (end < size && data[end] != '\n' && data[end] != '\r')
        {
            ++end;
        }
        blanked.ranges.emplace_back(at, end - at);
        blanked.bytes.append(data + at, end - at);
        std::memset(data + at, ' ', end - at);
        from = end;
    }
    return true;
}

/// The deepest nesting that the fast path parses: jsoncpp's reader fails past 1,000 levels
/// (a value inside 1,000 arrays or objects), which simdjson's depth of 1,000 also refuses.
constexpr size_t k_maxFastDepth = 1000;

/// Reads `text` as plain JSON once its comments are blanked (in place) with simdjson's DOM and
/// builds the world straight from its document, into `world` (null when the building failed,
/// which says why). False, having said nothing, when the text is one that jsoncpp's reader
/// might read otherwise or that simdjson does not parse: the caller reads it through the tree
/// instead, after putting back what `blanked` holds. With `release`, the text is freed as soon
/// as it is parsed, before the world is built.
bool ReadThroughDom(WorldJsonSerializer& serializer, PaddedText& text, BlankedComments& blanked,
                    bool release, b2World*& world)
{
    if (!BlankComments(text.Data(), text.Size(), blanked))
    {
        return false;
    }
    simdjson::dom::document document;
    {
        // The parser's index of the text goes with it, before the world is built.
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.allocate(text.Size(), k_maxFastDepth) != simdjson::SUCCESS ||
            parser.parse(text.Data(), text.Size(), false).get(root) != simdjson::SUCCESS)
        {
            return false;
        }
        document = std::move(parser.doc);
    }
    if (release)
    {
        text.Release();
    }
    world = BuildWorld<DomView>(serializer, document.root());
    return true;
}

/// StringToWorldThroughTree's work on any text: the world of `text` through jsoncpp's tree,
/// or null having said `headline` and jsoncpp's report.
b2World* ReadThroughTree(WorldJsonSerializer& serializer, std::string_view text,
                         const std::string& headline)
{
    Json::Value value;
    std::string report;
    size_t after = std::string::npos;
    if (!ParseDocument(text, value, report, after))
    {
        serializer.SayFailure(headline, report);
        return nullptr;
    }
    b2World* world = BuildWorld<ConsumedTreeView>(serializer, &value);
    if (world != nullptr)
    {
        ReportTextAfter(serializer, text, after);
    }
    return world;
}

/// Writes all `size` bytes to the open descriptor `*context` (an int); false on failure.
bool WriteAll(void* context, const char* data, size_t size)
{
    const int fd = *static_cast<const int*>(context);
    for (size_t done = 0; done < size;)
    {
        const ssize_t written = ::write(fd, data + done, size - done);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            return false;
        }
        done += size_t(written);
    }
    return true;
}

/// Streams the styled text of `world` into the open descriptor and closes it, after syncing
/// it to the disk when `sync`; false when any step failed.
bool WriteAndClose(WorldJsonSerializer& serializer, b2World* world, int fd, bool sync)
{
    bool ok = false;
    try
    {
        std::string buffer;
        ok = worldjson::WriteWorldText(
            serializer, world, worldjson::TextStyle::e_styledStreamWriter, buffer, WriteAll, &fd);
    }
    catch (const std::exception&) // no memory for the buffer
    {
        ok = false;
    }
    if (ok && sync)
    {
        ok = ::fsync(fd) == 0;
    }
    return ::close(fd) == 0 && ok;
}

/// A file beside `target` that no one else uses, opened for writing with the mode a new file
/// gets; -1 when none can be made.
int OpenTemporary(const std::string& target, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        name = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
        {
            return fd;
        }
    }
    return -1;
}

} // namespace

float FloatFromHex(const std::string& text)
{
    float result = 0.0f;
    BitsFromHex(text.data(), text.data() + text.size(), &result);
    return result;
}

/// The place of the free getters' objects, which say nothing.
const std::string& Nowhere()
{
    static const std::string s_nowhere;
    return s_nowhere;
}

float GetFloat(const char* key, const Json::Value& value, float defaultValue)
{
    return Entry<TreeView>(nullptr, &value, Nowhere()).Float(key, defaultValue);
}

b2Vec2 GetVector(const char* key, const Json::Value& value, int index, b2Vec2 defaultValue)
{
    const Entry<TreeView> entry(nullptr, &value, Nowhere());
    return index < 0 ? entry.Vector(key, defaultValue)
                     : entry.Point(key, Json::ArrayIndex(index), defaultValue);
}

namespace
{

/// The trap of world flags left out: they read as off, where a new Box2D world has sleeping,
/// automatic clearing of forces, warm starting and continuous physics on.
template <typename View>
void WarnOfMissingFlags(const Entry<View>& document)
{
    std::vector<const char*> missing;
    for (const char* key : {"allowSleep", "autoClearForces", "warmStarting", "continuousPhysics"})
    {
        if (document.Find(key) == nullptr)
        {
            missing.push_back(key);
        }
    }
    if (missing.empty())
    {
        return;
    }
    std::string text;
    for (size_t i = 0; i < missing.size(); ++i)
    {
        text += i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ";
        text += '"' + std::string(missing[i]) + '"';
    }
    document.Report(WorldJsonMessage::e_warning,
                    text + (missing.size() == 1 ? " is" : " are") +
                        " missing and read as off, unlike Box2D's defaults");
}

/// The world of the document `value`, read through `View`, which is done with each body and
/// joint entry as soon as the reader is (View::Done).
template <typename View>
b2World* ReadWorld(WorldJsonSerializer& serializer, typename View::Value value)
{
    std::vector<b2Body*>& readBodies = serializer.m_readBodies;
    std::vector<b2Joint*>& readJoints = serializer.m_readJoints;
    readBodies.clear();
    readJoints.clear();
    const std::string where = "world";
    const Entry<View> document(&serializer, value, where);
    if (!document.IsObject())
    {
        document.Report(WorldJsonMessage::e_missing,
                        "the document is not a JSON object, read as an empty one");
    }
    // Held until every body and joint is in, so that nothing leaks if anything throws.
    b2Vec2 gravity = document.Vector("gravity");
    const std::string gravityProblem = Broken({Within("gravity", gravity, k_maxGravity)});
    if (!gravityProblem.empty())
    {
        document.Report(WorldJsonMessage::e_skipped, gravityProblem + ", read as 0");
        gravity.SetZero();
    }
    std::unique_ptr<b2World> world(new b2World(gravity));
    // Whatever is remembered of this address was a world deleted since.
    compat::ForgetWorld(world.get());

    const struct
    {
        const char* key;
        void (b2World::*set)(bool);
    } flags[] = {
        {"allowSleep", &b2World::SetAllowSleeping},
        {"autoClearForces", &b2World::SetAutoClearForces},
        {"warmStarting", &b2World::SetWarmStarting},
        {"continuousPhysics", &b2World::SetContinuousPhysics},
        {"subStepping", &b2World::SetSubStepping},
    };
    for (const auto& flag : flags)
    {
        (world.get()->*flag.set)(document.Bool(flag.key));
    }

    const struct
    {
        bool written;
        const char* text;
    } notes[] = {
        {!world->GetAutoClearForces(), "Note: world is not set to auto clear forces."},
        {world->GetWarmStarting(), "Note: world is set to use warm starting."},
        {world->GetContinuousPhysics(), "Note: world is set to use continuous physics."},
        {world->GetSubStepping(), "Note: world is set to use sub stepping."},
    };
    bool anyNote = false;
    for (const auto& note : notes)
    {
        if (note.written)
        {
            serializer.Say(WorldJsonMessage::e_note, note.text);
            anyNote = true;
        }
    }
    if (anyNote)
    {
        serializer.Say(WorldJsonMessage::e_note, "Recreated behaviour may differ from original.");
    }
    WarnOfMissingFlags(document);
    // Asked for here (said below where they are not arrays), so that members that are not part
    // of the format are said before the bodies.
    document.Lookup("body");
    document.Lookup("joint");
    document.ReportUnused();

    if (const typename View::Value* bodies = document.Array("body"))
    {
        std::string place = "body ";
        const Json::ArrayIndex end = ForEachElement<View>(
            *bodies,
            [&](typename View::Value body, Json::ArrayIndex i)
            {
                readBodies.push_back(
                    ReadBody<View>(serializer, world.get(), body, Place(place, 5, i)));
                View::Done(body);
            },
            true);
        ReportUnread(document, "body", *bodies, end);
    }
    // Gear joints last: they refer to joints by their position in creation order.
    if (const typename View::Value* joints = document.Array("joint"))
    {
        std::string place = "joint ";
        Json::ArrayIndex end = 0;
        for (const bool gears : {false, true})
        {
            end = ForEachElement<View>(
                *joints,
                [&](typename View::Value joint, Json::ArrayIndex i)
                {
                    if (IsGearEntry<View>(joint) == gears)
                    {
                        readJoints.push_back(
                            ReadJoint<View>(serializer, world.get(), joint, Place(place, 6, i)));
                    }
                    if (gears)
                    {
                        // The last walk, past this element already (a null one ends a walk
                        // only before it is visited).
                        View::Done(joint);
                    }
                });
        }
        ReportUnread(document, "joint", *joints, end);
    }
    return world.release();
}

} // namespace

std::string JointInverseMassProblem(b2Joint* joint)
{
    return InverseMassProblem(joint);
}

b2World* WorldJsonSerializer::ValueToWorld(const Json::Value& value)
{
    return ReadWorld<TreeView>(*this, &value);
}

b2Body* WorldJsonSerializer::ValueToBody(b2World* world, const Json::Value& value)
{
    return ReadBody<TreeView>(*this, world, &value, "body " + std::to_string(m_readBodies.size()));
}

b2Fixture* WorldJsonSerializer::ValueToFixture(b2Body* body, const Json::Value& value)
{
    return ReadFixture<TreeView>(*this, body, &value, "fixture");
}

b2Joint* WorldJsonSerializer::ValueToJoint(b2World* world, const Json::Value& value)
{
    return ReadJoint<TreeView>(*this, world, &value, "joint " + std::to_string(m_readJoints.size()));
}

b2World* worldjson::StringToWorldThroughTree(WorldJsonSerializer& serializer,
                                             const std::string& text)
{
    return ReadThroughTree(serializer, text, "Failed to parse string");
}

b2World* WorldJsonSerializer::StringToWorld(const std::string& text)
{
    try
    {
        PaddedText padded(text);
        BlankedComments blanked;
        b2World* world = nullptr;
        if (ReadThroughDom(*this, padded, blanked, true, world))
        {
            return world;
        }
    }
    catch (const std::bad_alloc&) // no memory for the copy: the tree reads the text in place
    {
    }
    return worldjson::StringToWorldThroughTree(*this, text);
}

b2World* WorldJsonSerializer::FileToWorld(const char* fileName)
{
    if (fileName == nullptr)
    {
        return nullptr;
    }
    std::ifstream file(fileName);
    if (!file.is_open())
    {
        Say(WorldJsonMessage::e_failure,
            std::string("Could not open file ") + fileName + " for reading");
        return nullptr;
    }
    struct stat status;
    const bool known = ::stat(fileName, &status) == 0;
    PaddedText text;
    std::string problem;
    if (known && S_ISDIR(status.st_mode))
    {
        problem = "is a directory";
    }
    else
    {
        try
        {
            problem = ReadAll(file, known && S_ISREG(status.st_mode), text);
        }
        catch (const std::exception& error) // a file larger than the memory that can hold it
        {
            problem = error.what();
        }
    }
    if (!problem.empty())
    {
        Say(WorldJsonMessage::e_failure,
            std::string("Could not read file ") + fileName + ": " + problem);
        return nullptr;
    }
    file.close();
    BlankedComments blanked;
    b2World* world = nullptr;
    if (ReadThroughDom(*this, text, blanked, true, world))
    {
        return world;
    }
    blanked.Restore(text.Data());
    return ReadThroughTree(*this, text.View(), std::string("Failed to parse ") + fileName);
}

std::string WorldJsonSerializer::WorldToString(b2World* world)
{
    if (world == nullptr)
    {
        return std::string();
    }
    // The text of Json::StyledWriter().write(WorldToValue(world)), without the tree.
    std::string text;
    worldjson::WriteWorldText(*this, world, worldjson::TextStyle::e_styledWriter, text);
    return text;
}

void WorldJsonSerializer::WorldToFile(b2World* world, const char* fileName)
{
    if (world == nullptr || fileName == nullptr)
    {
        return;
    }
    // A regular file (or a new one) is replaced only once its new text is safely on disk, so
    // that a failed save keeps the old file; anything else (a device, a pipe) is written to.
    struct stat status;
    const bool exists = ::stat(fileName, &status) == 0;
    const bool replace = !exists || S_ISREG(status.st_mode);
    std::string target = fileName;
    if (exists && replace)
    {
        char* resolved = ::realpath(fileName, nullptr);
        if (resolved != nullptr)
        {
            target = resolved; // a link keeps pointing at the file it named
            std::free(resolved);
        }
    }
    std::string temporary;
    int fd = -1;
    if (!replace)
    {
        fd = ::open(fileName, O_WRONLY | O_TRUNC | O_CLOEXEC);
    }
    else if (!exists || ::access(fileName, W_OK) == 0)
    {
        fd = OpenTemporary(target, temporary);
    }
    if (fd < 0 && exists && !temporary.empty())
    {
        // The file itself is writable: it is its directory that takes no new file.
        const int error = errno;
        Say(WorldJsonMessage::e_failure, std::string("Could not write file ") + fileName +
                                             ": no temporary file could be made beside it (" +
                                             std::strerror(error) + "), the file is unchanged");
        return;
    }
    if (fd < 0)
    {
        Say(WorldJsonMessage::e_failure,
            std::string("Could not open file ") + fileName + " for writing");
        return;
    }
    if (exists && replace)
    {
        ::fchmod(fd, status.st_mode & 07777);
    }

    // The text of Json::StyledStreamWriter("   ") on WorldToValue(world), made and written
    // piece by piece without the tree.
    bool ok = WriteAndClose(*this, world, fd, replace);
    if (replace)
    {
        ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
        if (!ok)
        {
            ::unlink(temporary.c_str());
        }
    }
    if (!ok)
    {
        Say(WorldJsonMessage::e_failure, std::string("Could not write file ") + fileName);
    }
}
