// Parsing a text into one of the reader's documents (WorldJsonDocument.h): jsoncpp's tree,
// or simdjson's DOM where the text reads the same in both.

#include "WorldJsonDocument.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <sys/mman.h>

namespace
{

using namespace worldjson::reader;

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

/// Whether [begin, end) holds an odd number of quotes: a loop the compiler makes one of wide
/// byte-wise comparisons and exclusive ors, without counting.
bool QuoteParity(const char* begin, const char* end)
{
    unsigned char parity = 0;
    for (const char* c = begin; c < end; ++c)
    {
        parity ^= static_cast<unsigned char>(*c == '"');
    }
    return parity != 0;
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
            inString = inString != QuoteParity(data + from, data + at);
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

} // namespace

worldjson::reader::PaddedText::PaddedText(size_t size)
    : m_size(size), m_room(size + simdjson::SIMDJSON_PADDING)
{
    if (m_room >= k_mappedBytes)
    {
        void* pages =
            ::mmap(nullptr, m_room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
        {
            throw std::bad_alloc();
        }
        m_data = static_cast<char*>(pages); // zeros already
    }
    else
    {
        m_data = new char[m_room];
        std::memset(m_data + size, 0, simdjson::SIMDJSON_PADDING);
    }
}

void worldjson::reader::PaddedText::Release()
{
    if (m_data != nullptr && m_room >= k_mappedBytes)
    {
        ::munmap(m_data, m_room);
    }
    else
    {
        delete[] m_data;
    }
    m_data = nullptr;
    m_size = 0;
    m_room = 0;
}

bool worldjson::reader::ParseTree(std::string_view text, Json::Value& value, std::string& report,
                                  size_t& after)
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

bool worldjson::reader::ParseDom(PaddedText& text, BlankedComments& blanked,
                                 simdjson::dom::document& document)
{
    if (!BlankComments(text.Data(), text.Size(), blanked))
    {
        return false;
    }
    // The parser's index of the text goes with it; the document stays.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    return parser.allocate(text.Size(), k_maxFastDepth) == simdjson::SUCCESS &&
           parser.parse_into_document(document, text.Data(), text.Size(), false).get(root) ==
               simdjson::SUCCESS;
}
