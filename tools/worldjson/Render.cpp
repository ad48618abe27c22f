// worldjson render: a picture of a world as the testbed draws it, without a window. Box2D's own
// debug drawing chooses what is drawn and in which colours (body types and states, joints), as
// in the testbed; this file turns its primitives into a PNG (cairo) or an SVG (written here),
// in the view the testbed fits to a world file (Camera.h).

#include "Camera.h"
#include "Options.h"
#include "OutputFile.h"
#include "Simulation.h"
#include "WorldFile.h"

#include <box2d/box2d.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tool
{

namespace
{

/// What the testbed's drawer does with a primitive (its DebugDraw): 16 segments a circle, fills
/// at half the colour and half opaque under an opaque outline, points `size` pixels square.
constexpr int k_circleSegments = 16;
constexpr float k_fillFactor = 0.5f;
constexpr float k_fillAlpha = 0.5f;
/// The testbed's defaults: the window's scene is cleared to black, shapes and joints are drawn.
const b2Color k_background(0.0f, 0.0f, 0.0f);
constexpr uint32 k_drawFlags = b2Draw::e_shapeBit | b2Draw::e_jointBit;

/// One primitive in picture pixels (x right, y down from the top-left corner).
struct Shape
{
    enum Kind
    {
        e_outline, ///< a closed outline through `points`
        e_filled,  ///< a fill and an outline through `points`
        e_line,    ///< a segment from points[0] to points[1]
        e_point,   ///< a square of `size` pixels centred on points[0]
    };
    Kind kind;
    std::vector<b2Vec2> points;
    b2Color color;
    float size = 1.0f;
};

/// Takes Box2D's debug drawing in world coordinates and keeps it as shapes in pixels.
class PictureDraw : public b2Draw
{
public:
    PictureDraw(const ViewBounds& view, int width, int height)
        : m_view(view), m_width(width), m_height(height)
    {
        SetFlags(k_drawFlags);
    }

    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) override
    {
        Add(Shape::e_outline, vertices, count, color);
    }
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) override
    {
        Add(Shape::e_filled, vertices, count, color);
    }
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override
    {
        const std::vector<b2Vec2> points = Circle(center, radius);
        Add(Shape::e_outline, points.data(), k_circleSegments, color);
    }
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis,
                         const b2Color& color) override
    {
        const std::vector<b2Vec2> points = Circle(center, radius);
        Add(Shape::e_filled, points.data(), k_circleSegments, color);
        DrawSegment(center, center + radius * axis, color);
    }
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override
    {
        const b2Vec2 points[] = {p1, p2};
        Add(Shape::e_line, points, 2, color);
    }
    void DrawTransform(const b2Transform& xf) override
    {
        constexpr float k_axisScale = 0.4f;
        DrawSegment(xf.p, xf.p + k_axisScale * xf.q.GetXAxis(), b2Color(1.0f, 0.0f, 0.0f));
        DrawSegment(xf.p, xf.p + k_axisScale * xf.q.GetYAxis(), b2Color(0.0f, 1.0f, 0.0f));
    }
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override
    {
        const size_t before = m_shapes.size();
        Add(Shape::e_point, &p, 1, color);
        if (m_shapes.size() > before)
        {
            m_shapes.back().size = size;
        }
    }

    const std::vector<Shape>& Shapes() const { return m_shapes; }

private:
    static std::vector<b2Vec2> Circle(const b2Vec2& center, float radius)
    {
        constexpr float k_increment = 2.0f * b2_pi / k_circleSegments;
        std::vector<b2Vec2> points;
        float theta = 0.0f;
        for (int i = 0; i < k_circleSegments; ++i, theta += k_increment)
        {
            points.push_back(center + radius * b2Vec2(std::cos(theta), std::sin(theta)));
        }
        return points;
    }

    /// A primitive of a body that stepping blew up (not finite) is left out.
    void Add(Shape::Kind kind, const b2Vec2* vertices, int32 count, const b2Color& color)
    {
        Shape shape{kind, {}, color};
        for (int32 i = 0; i < count; ++i)
        {
            const b2Vec2 pixel = Pixel(vertices[i]);
            if (!pixel.IsValid())
            {
                return;
            }
            shape.points.push_back(pixel);
        }
        m_shapes.push_back(std::move(shape));
    }

    b2Vec2 Pixel(const b2Vec2& p) const
    {
        const float u = (p.x - m_view.lower.x) / (m_view.upper.x - m_view.lower.x);
        const float v = (p.y - m_view.lower.y) / (m_view.upper.y - m_view.lower.y);
        return b2Vec2(u * float(m_width), (1.0f - v) * float(m_height));
    }

    ViewBounds m_view;
    int m_width;
    int m_height;
    std::vector<Shape> m_shapes;
};

/// The testbed's view of a world file: fitted to its fixtures, its home view (centre (0, 20),
/// zoom 1) without any.
ViewBounds FittedBounds(const b2World& world, int width, int height)
{
    const Viewport viewport{0, 0, width, height};
    const FittedView home{b2Vec2(0.0f, 20.0f), 1.0f};
    FittedView view = home;
    b2AABB box;
    if (!FixtureBounds(world, &box) || !FitView(box, viewport, &view))
    {
        view = home;
    }
    return ProjectionBounds(view.center, view.zoom, viewport);
}

// ---------------------------------------------------------------------------------------------
// PNG through cairo: aliased, as the testbed's OpenGL drawing is, so that every pixel has one
// of the drawing's colours (or a fill blended over what is below it).

void CairoPath(cairo_t* cairo, const std::vector<b2Vec2>& points, bool closed)
{
    cairo_new_path(cairo);
    for (const b2Vec2& p : points)
    {
        cairo_line_to(cairo, p.x, p.y);
    }
    if (closed)
    {
        cairo_close_path(cairo);
    }
}

cairo_status_t AppendPng(void* text, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(text)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

/// The PNG file's bytes, or empty when cairo could not make it.
std::string Png(const std::vector<Shape>& shapes, int width, int height)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cairo, 1.0);
    cairo_set_source_rgb(cairo, k_background.r, k_background.g, k_background.b);
    cairo_paint(cairo);
    for (const Shape& shape : shapes)
    {
        const b2Color& c = shape.color;
        switch (shape.kind)
        {
        case Shape::e_filled:
            CairoPath(cairo, shape.points, true);
            cairo_set_source_rgba(cairo, k_fillFactor * c.r, k_fillFactor * c.g, k_fillFactor * c.b,
                                  k_fillAlpha);
            cairo_fill(cairo);
            [[fallthrough]];
        case Shape::e_outline:
        case Shape::e_line:
            CairoPath(cairo, shape.points, shape.kind != Shape::e_line);
            cairo_set_source_rgb(cairo, c.r, c.g, c.b);
            cairo_stroke(cairo);
            break;
        case Shape::e_point:
            cairo_rectangle(cairo, shape.points[0].x - 0.5 * shape.size,
                            shape.points[0].y - 0.5 * shape.size, shape.size, shape.size);
            cairo_set_source_rgb(cairo, c.r, c.g, c.b);
            cairo_fill(cairo);
            break;
        }
    }
    cairo_destroy(cairo);
    std::string bytes;
    if (cairo_surface_write_to_png_stream(surface, AppendPng, &bytes) != CAIRO_STATUS_SUCCESS)
    {
        bytes.clear();
    }
    cairo_surface_destroy(surface);
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// SVG, written directly: one element per primitive, in drawing order, in pixel coordinates.

std::string SvgColor(float r, float g, float b)
{
    const auto byte = [](float v) { return int(std::lround(b2Clamp(v, 0.0f, 1.0f) * 255.0f)); };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(r), byte(g), byte(b));
    return text;
}

std::string SvgPoints(const std::vector<b2Vec2>& points)
{
    std::string text;
    char number[48];
    for (const b2Vec2& p : points)
    {
        std::snprintf(number, sizeof number, "%s%.2f,%.2f", text.empty() ? "" : " ", p.x, p.y);
        text += number;
    }
    return text;
}

std::string Svg(const std::vector<Shape>& shapes, int width, int height)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "
                       "xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                       std::to_string(width) + "\" height=\"" + std::to_string(height) +
                       "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
                       "\">\n";
    text += "<rect width=\"100%\" height=\"100%\" fill=\"" +
            SvgColor(k_background.r, k_background.g, k_background.b) + "\"/>\n";
    text += "<g stroke-width=\"1\" stroke-linejoin=\"miter\">\n";
    for (const Shape& shape : shapes)
    {
        const b2Color& c = shape.color;
        const std::string color = SvgColor(c.r, c.g, c.b);
        switch (shape.kind)
        {
        case Shape::e_filled:
            text += "<polygon points=\"" + SvgPoints(shape.points) + "\" fill=\"" +
                    SvgColor(k_fillFactor * c.r, k_fillFactor * c.g, k_fillFactor * c.b) +
                    "\" fill-opacity=\"" + std::to_string(k_fillAlpha).substr(0, 3) +
                    "\" stroke=\"" + color + "\"/>\n";
            break;
        case Shape::e_outline:
            text += "<polygon points=\"" + SvgPoints(shape.points) + "\" fill=\"none\" stroke=\"" +
                    color + "\"/>\n";
            break;
        case Shape::e_line:
            text += "<polyline points=\"" + SvgPoints(shape.points) + "\" fill=\"none\" stroke=\"" +
                    color + "\"/>\n";
            break;
        case Shape::e_point:
        {
            char rect[160];
            std::snprintf(
                rect, sizeof rect,
                "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\"/>\n",
                shape.points[0].x - 0.5f * shape.size, shape.points[0].y - 0.5f * shape.size,
                shape.size, shape.size, color.c_str());
            text += rect;
            break;
        }
        }
    }
    text += "</g>\n</svg>\n";
    return text;
}

bool EndsWith(const std::string& text, const char* end)
{
    const std::string tail(end);
    if (text.size() < tail.size())
    {
        return false;
    }
    for (size_t i = 0; i < tail.size(); ++i)
    {
        const char c = text[text.size() - tail.size() + i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != tail[i])
        {
            return false;
        }
    }
    return true;
}

/// "WxH", each from 1 to 16384.
bool ParseSize(const std::string& text, int* width, int* height)
{
    unsigned w = 0;
    unsigned h = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%5ux%5u%c", &w, &h, &extra) != 2 || w < 1 || h < 1 ||
        w > 16384 || h > 16384 || text.find_first_not_of("0123456789x") != std::string::npos)
    {
        return false;
    }
    *width = int(w);
    *height = int(h);
    return true;
}

} // namespace

int RenderCommand(const CommandLine& line, Streams& io)
{
    const std::string* out = line.Value("--out");
    if (out == nullptr)
    {
        return UsageError("render", "--out PICTURE is missing", io);
    }
    const bool png = EndsWith(*out, ".png");
    if (!png && !EndsWith(*out, ".svg"))
    {
        return UsageError("render", "--out '" + *out + "' is neither a .png nor a .svg file", io);
    }
    int width = 960;
    int height = 540;
    if (const std::string* size = line.Value("--size"))
    {
        if (!ParseSize(*size, &width, &height))
        {
            return UsageError("render", "--size '" + *size + "' is not WxH (1 to 16384 each)", io);
        }
    }
    long long steps = 0;
    std::string error;
    if (!line.Int("--steps", 0, 100000000, 0, &steps, error))
    {
        return UsageError("render", error, io);
    }

    const std::unique_ptr<WorldFile> file = ReadQuietly(line.m_operands[0], false, io);
    if (!file->IsRead())
    {
        return e_problem;
    }
    b2World& world = *file->m_world;
    const StepSettings settings;
    for (long long i = 0; i < steps; ++i)
    {
        StepOnce(world, settings);
    }
    PictureDraw draw(FittedBounds(world, width, height), width, height);
    world.SetDebugDraw(&draw);
    world.DebugDraw();
    world.SetDebugDraw(nullptr);

    const std::string bytes =
        png ? Png(draw.Shapes(), width, height) : Svg(draw.Shapes(), width, height);
    if (bytes.empty())
    {
        io.err << "worldjson: Could not make the picture " << *out << '\n';
        return e_problem;
    }
    OutputFile picture;
    bool written = picture.Open(*out, error);
    if (written)
    {
        picture.Stream().write(bytes.data(), std::streamsize(bytes.size()));
        written = picture.Commit(error);
    }
    if (!written)
    {
        io.err << "worldjson: " << error << '\n';
        return e_problem;
    }
    return e_success;
}

} // namespace tool
