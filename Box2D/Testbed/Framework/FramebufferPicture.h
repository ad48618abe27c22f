// A picture of a rectangle of the framebuffer: read back once, kept in a texture and copied
// back texel for texel on frames that would draw the same pixels there. The control panel keeps
// one of its region, the debug drawing one of the scene's shapes.

#ifndef FRAMEBUFFER_PICTURE_H
#define FRAMEBUFFER_PICTURE_H

#include "PanelDrawing.h"

#include <GL/gl.h>

#include <vector>

class FramebufferPicture
{
public:
    FramebufferPicture() = default;
    FramebufferPicture(const FramebufferPicture&) = delete;
    FramebufferPicture& operator=(const FramebufferPicture&) = delete;

    /// Whether the current context can keep pictures: non-power-of-two textures (OpenGL 2.0).
    /// Asked of the first context only.
    bool Supported();
    /// Reads the rectangle (window pixels, x and y of its bottom-left corner from the window's
    /// bottom-left, as OpenGL counts) into the picture. False when GL reported an error: the
    /// picture is then not to be used.
    bool Store(int x, int y, int width, int height);
    /// Puts the stored picture back at (x, y): the rectangle filled with its most common colour,
    /// then the 8-pixel blocks unlike it copied from the texture, one texel on each pixel's
    /// centre, with nothing of the state in force (blending, scissor, matrices) applied; the
    /// state is left as it was found.
    void Copy(int x, int y) const;

private:
    std::vector<unsigned char> m_pixels; ///< the rectangle's pixels, rows bottom first
    unsigned char m_background[4] = {};  ///< their most common colour
    std::vector<PixelRect> m_parts;      ///< where they are not all background
    PartsUnlikeBuffers m_partsBuffers;   ///< PartsUnlike's working lists, kept for the next
    GLuint m_texture = 0;
    int m_width = 0;
    int m_height = 0;
    int m_supported = -1; ///< unknown until asked in a context
};

#endif
