// The styled JSON text of a world, made straight from the world: byte for byte the text that
// jsoncpp's styled writers make of WorldJsonSerializer::WorldToValue's tree, without the tree
// (the text sink, WorldJsonText.cpp). Internal to the world JSON library (the entry points use
// it); not installed.

#ifndef WORLD_JSON_TEXT_H
#define WORLD_JSON_TEXT_H

#include <cstddef>
#include <string>

class b2World;
class WorldJsonSerializer;

namespace worldjson
{

/// Which of jsoncpp's styled writers the text follows.
enum class TextStyle
{
    e_styledWriter,       ///< Json::StyledWriter().write(tree)
    e_styledStreamWriter, ///< Json::StyledStreamWriter("   ").write(stream, tree)
};

/// Takes the next piece of text; false when it could not (the writing then stops).
using TextWrite = bool (*)(void* context, const char* data, size_t size);

/// Appends the styled text of `world` to `text`. With `write` set, `text` is a buffer: whenever
/// it holds about k_textPieceBytes, it is handed to `write` and emptied, and whatever is left
/// is handed on at the end, so the memory used stays bounded whatever the world's size. Returns
/// false when `write` failed. Says what WorldToValue says (unknown shapes and joints) and fills
/// the serializer's index maps as it does.
bool WriteWorldText(WorldJsonSerializer& serializer, b2World* world, TextStyle style,
                    std::string& text, TextWrite write = nullptr, void* context = nullptr);

/// About as many bytes as WriteWorldText makes of `world`, and rarely fewer.
size_t EstimatedTextSize(const WorldJsonSerializer& serializer, b2World* world);

/// Writes what printf's "%.17g" (C locale) writes for double(value) to `out`, which has room
/// for 32 characters, and returns the end: jsoncpp's form of a float in numeric mode, made
/// with integer arithmetic.
char* PrintG17(float value, char* out);

/// Writes the shortest decimal text that reads back, as a double rounded to a float, to exactly
/// `value` (0.35f gives "0.35"; "%.17g" would give "0.34999999403953552") to `out`, which has
/// room for 32 characters, and returns the end. Finite values only.
char* PrintShortest(float value, char* out);

/// Bytes of text held before `write` is called.
constexpr size_t k_textPieceBytes = size_t(1) << 20;

} // namespace worldjson

#endif
