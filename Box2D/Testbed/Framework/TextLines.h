// Message lines laid out for the scene: wrapped at its right edge, and the reason of a failure
// put before the path it names.

#ifndef TEXT_LINES_H
#define TEXT_LINES_H

#include <string>
#include <vector>

/// Advance of one character of the 8-by-13 bitmap font, pixels.
constexpr int k_textGlyphWidth = 8;

/// Characters that fit on a text line drawn at window x `x` in a scene viewport `viewportWidth`
/// pixels wide of a window `windowWidth` wide (the text's x is scaled by their ratio); at least 1.
int TextColumns(int x, int viewportWidth, int windowWidth);

/// `text` cut into lines of at most `columns` characters: after the last space that fits, else
/// after the last '/' that fits (a long path), else at the edge. Spaces at a cut are dropped.
/// `columns` 0 or less: the text as one line.
std::vector<std::string> WrapText(const std::string& text, int columns);

/// `text` with the first appearance of `path` moved to the end, after ": ", so that what went
/// wrong comes first ("Could not open file P for reading" becomes "Could not open file for
/// reading: P"). Text without the path, or an empty path, comes back as it is.
std::string ReasonBeforePath(const std::string& text, const std::string& path);

#endif
