/*
 * Reads a rectangle of pixels back from OpenGL and redraws it later from a texture. Store fills
 * the pixel buffer, uploads it, and derives from the same pixels the background colour and the
 * parts that differ from it. Copy draws from those results and the stored size alone, so it needs
 * an earlier Store that succeeded. These calls work on the current OpenGL context, and the texture
 * name is kept from one Store to the next.
 */
#include "FramebufferPicture.h"

#include <cstdlib>

namespace
{

/// Side of the blocks in which a picture is told apart from its background, pixels.
constexpr int k_pictureBlock = 8;

} // namespace

bool FramebufferPicture::Supported()
{
    // The answer is cached, a null version string included. atoi stops at the first non-digit, so
    // "2.1" gives 2 and passes, while "1.4" gives 1 and fails.
    if (m_supported < 0)
    {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        m_supported = version != nullptr && std::atoi(version) >= 2 ? 1 : 0;
    }
    return m_supported == 1;
}

bool FramebufferPicture::Store(int x, int y, int width, int height)
{
    m_pixels.resize(4 * static_cast<size_t>(width) * height);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Alignment 1 and row length 0 pack the rows tightly, 4 * width bytes each, as the buffer's
    // size assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (m_texture == 0)
    {
        glGenTextures(1, &m_texture);
    }
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // The size starts at 0 by 0, so the first Store of a real rectangle sets the filters and
    // allocates storage; later ones of equal size only replace texels.
    if (m_width != width || m_height != height)
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        m_width = width;
        m_height = height;
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                    m_pixels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    glPopClientAttrib();
    // The picture's rows, the texture's and the parts' run bottom first.
    CommonColour(m_pixels.data(), width, height, m_background);
    PartsUnlike(m_pixels.data(), width, height, m_background, k_pictureBlock, m_parts,
                m_partsBuffers);
    return glGetError() == GL_NO_ERROR;
}

void FramebufferPicture::Copy(int x, int y) const
{
    // Attribute groups hold the matrix mode but not the matrices, which are pushed separately
    // below.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_VIEWPORT_BIT | GL_POLYGON_BIT |
                 GL_TRANSFORM_BIT | GL_CURRENT_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // Replacing ignores the current colour, which is still the background's when the parts are
    // drawn.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // One unit a pixel over the rectangle itself.
    glViewport(x, y, m_width, m_height);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, m_width, 0.0, m_height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glColor4ub(m_background[0], m_background[1], m_background[2], m_background[3]);
    glRecti(0, 0, m_width, m_height);
    glEnable(GL_TEXTURE_2D);
    // With a width of 200, corner 8 maps to 0.04, and the pixel centre 8.5 to 8.5 / 200, the
    // centre of texel 8.
    const float s = 1.0f / static_cast<float>(m_width);
    const float t = 1.0f / static_cast<float>(m_height);
    glBegin(GL_QUADS);
    for (const PixelRect& part : m_parts)
    {
        const int corners[4][2] = {{part.x, part.y},
                                   {part.x + part.width, part.y},
                                   {part.x + part.width, part.y + part.height},
                                   {part.x, part.y + part.height}};
        for (const auto& corner : corners)
        {
            glTexCoord2f(static_cast<float>(corner[0]) * s, static_cast<float>(corner[1]) * t);
            glVertex2i(corner[0], corner[1]);
        }
    }
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}
