// The reader's views of a document: jsoncpp's tree (Json::Value) and simdjson's DOM, read alike,
// and the parsing of a text into either. Internal to the world JSON library; not installed.
//
// The reader's rules (WorldJsonRules.h) read a document through a view: a struct of static
// functions over a cheap value handle that gives a value's kind as jsoncpp's tree has it, a
// string's bytes, a scalar (Scalar, converted as jsoncpp converts it), the size of an array or
// object, and walks of an object's members and an array's elements. Where simdjson's DOM holds
// what jsoncpp's reader would read otherwise (duplicate keys, integer kinds), the view and the
// rules read it as jsoncpp does; a text that simdjson cannot take exactly as jsoncpp would
// (ParseDom says which) is parsed into the tree instead (ParseTree).

#ifndef WORLD_JSON_DOCUMENT_H
#define WORLD_JSON_DOCUMENT_H

#include <json/json.h>
#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace worldjson::reader
{

/// One scalar of a document as jsoncpp's tree holds it: its kind and its value. The reader's
/// rules read numbers and booleans from this alone, whichever view it comes from, so that both
/// paths convert them alike (as jsoncpp's Json::Value does, see ScalarRules below).
struct Scalar
{
    Json::ValueType type = Json::nullValue;
    int64_t i = 0;  ///< intValue
    uint64_t u = 0; ///< uintValue
    double d = 0.0; ///< realValue
    bool b = false; ///< booleanValue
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
inline void Prefetch(const void* from, const void* to)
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
    /// Also the kind of a value that is no scalar (its other members then unset).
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
            return KindOf(Get<int64_t>(v, &Value::get_int64));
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
    /// Also the kind of a value that is no scalar (its other members then unset).
    static Scalar ScalarOf(Value v)
    {
        Scalar s;
        switch (v.type())
        {
        case simdjson::dom::element_type::INT64:
            s.i = Get<int64_t>(v, &Value::get_int64);
            s.u = uint64_t(s.i);
            s.type = KindOf(s.i);
            break;
        case simdjson::dom::element_type::UINT64:
            s.u = Get<uint64_t>(v, &Value::get_uint64);
            s.type = Json::uintValue;
            break;
        case simdjson::dom::element_type::DOUBLE:
            s.d = Get<double>(v, &Value::get_double);
            s.type = Json::realValue;
            break;
        case simdjson::dom::element_type::BOOL:
            s.b = Get<bool>(v, &Value::get_bool);
            s.type = Json::booleanValue;
            break;
        default:
            s.type = Type(v);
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
    /// The kind jsoncpp's reader gives a 64-bit signed integer of the text: intValue up to
    /// 2^31 - 1 (and every negative one), uintValue beyond.
    static Json::ValueType KindOf(int64_t i)
    {
        return i > std::numeric_limits<int>::max() ? Json::uintValue : Json::intValue;
    }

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

/// A text with the bytes after it that simdjson reads past its end (zeros). Only the padding
/// is written when it is made: the text's own pages are touched when the text is put in. A
/// large text has pages of its own, given back to the system when it is released (from the
/// heap it might be carved out of memory that others freed, and stay with the process).
class PaddedText
{
public:
    PaddedText() = default;
    /// Room for `size` bytes; throws std::bad_alloc when there is not enough memory.
    explicit PaddedText(size_t size);
    explicit PaddedText(std::string_view text) : PaddedText(text.size())
    {
        std::memcpy(m_data, text.data(), text.size());
    }
    PaddedText(PaddedText&& other) noexcept { *this = std::move(other); }
    PaddedText& operator=(PaddedText&& other) noexcept
    {
        Release();
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_room, other.m_room);
        return *this;
    }
    ~PaddedText() { Release(); }

    char* Data() { return m_data; }
    size_t Size() const { return m_size; }
    std::string_view View() const { return std::string_view(m_data, m_size); }
    /// Keeps the first `size` bytes only.
    void Shrink(size_t size)
    {
        if (size < m_size)
        {
            m_size = size;
            std::memset(m_data + m_size, 0, simdjson::SIMDJSON_PADDING);
        }
    }
    void Release();

private:
    /// Texts from this size on have pages of their own.
    static constexpr size_t k_mappedBytes = size_t(1) << 20;

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_room = 0; ///< bytes held, the padding included
};

/// The `//` comments that BlankComments blanked, to put back where the text goes through the
/// tree after all.
struct BlankedComments
{
    std::vector<std::pair<size_t, size_t>> ranges; ///< offset and length of each
    std::string bytes;                             ///< their bytes, one after the other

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

/// Parses a whole text into jsoncpp's tree with Json::Reader, comments allowed. On failure
/// `report` holds jsoncpp's report, or the text of what it threw (it throws on nesting deeper
/// than its stack limit). `after` is where the text after the document begins (past white
/// space and comments, which jsoncpp's reader passes over and then stops), npos when there is
/// none.
bool ParseTree(std::string_view text, Json::Value& value, std::string& report, size_t& after);

/// Parses `text` with simdjson's DOM into `document` where that reads it exactly as ParseTree
/// would: its `//` comments are blanked (in place) where jsoncpp's reader takes them as white
/// space, and noted in `blanked`. False for any text that jsoncpp might read otherwise or that
/// simdjson does not parse (what `document` holds is then of no use); the text is then for
/// ParseTree, once what `blanked` holds is put back. The parser's index of the text is gone
/// when it returns.
bool ParseDom(PaddedText& text, BlankedComments& blanked, simdjson::dom::document& document);

} // namespace worldjson::reader

#endif
