/*
 * Maps between screen pixels and world coordinates, steps the zoom, and finds a view that shows a
 * given box. ProjectionBounds turns a centre and zoom into world bounds, which PixelToWorld
 * interpolates across. FixtureBounds collects a world's extent as the kind of box FitView takes,
 * and a larger zoom value shows more of the world.
 */
#include "Camera.h"

#include <algorithm>
#include <cmath>

ViewBounds ProjectionBounds(const b2Vec2& center, float zoom, const Viewport& viewport)
{
    const float aspect = static_cast<float>(viewport.width) / static_cast<float>(viewport.height);
    const b2Vec2 extents = zoom * b2Vec2(aspect * k_viewHalfHeight, k_viewHalfHeight);
    return ViewBounds{center - extents, center + extents};
}

b2Vec2 PixelToWorld(const ViewBounds& bounds, const Viewport& viewport, int x, int y)
{
    // Pixel y grows downwards and world y upwards, so v is flipped: in a viewport 400 pixels high,
    // y = 100 gives v = 0.75.
    const float u = static_cast<float>(x - viewport.x) / static_cast<float>(viewport.width);
    const float v = static_cast<float>(viewport.height - y) / static_cast<float>(viewport.height);
    return b2Vec2((1.0f - u) * bounds.lower.x + u * bounds.upper.x,
                  (1.0f - v) * bounds.lower.y + v * bounds.upper.y);
}

float KeyZoomOut(float zoom)
{
    return b2Min(zoom * k_keyZoomOutFactor, k_keyZoomMax);
}

float KeyZoomIn(float zoom)
{
    return b2Max(zoom * k_keyZoomInFactor, k_keyZoomMin);
}

float WheelZoom(float zoom, int direction)
{
    // Any direction that is not positive, 0 included, zooms out.
    if (direction > 0)
    {
        return b2Max(zoom / k_wheelZoomFactor, k_wheelZoomMin);
    }
    return b2Min(zoom * k_wheelZoomFactor, k_wheelZoomMax);
}

bool FitView(const b2AABB& box, const Viewport& viewport, FittedView* view)
{
    const b2Vec2 lower = box.lowerBound;
    const b2Vec2 upper = box.upperBound;
    // The negated comparisons reject inverted boxes, and the viewport test prevents a division by
    // zero. On failure `view` is left untouched.
    if (!std::isfinite(lower.x) || !std::isfinite(lower.y) || !std::isfinite(upper.x) ||
        !std::isfinite(upper.y) || !(lower.x <= upper.x) || !(lower.y <= upper.y) ||
        viewport.width <= 0 || viewport.height <= 0)
    {
        return false;
    }
    constexpr float k_minimumHalfHeight = 0.5f;
    const float aspect = static_cast<float>(viewport.width) / static_cast<float>(viewport.height);
    // Halves in double: a box near the float range would overflow its width.
    const double halfWidth = 0.5 * (double(upper.x) - double(lower.x));
    const double halfHeight = 0.5 * (double(upper.y) - double(lower.y));
    // Width is converted to the height it needs: a 40 by 10 box at aspect 2 needs max(5, 20 / 2) =
    // 10. The minimum keeps a single point from giving zoom 0.
    const double needed = std::max({halfHeight, halfWidth / aspect, double(k_minimumHalfHeight)});
    const double zoom = needed / (k_viewHalfHeight * (1.0 - 2.0 * k_fitMargin));
    view->center.Set(static_cast<float>(0.5 * (double(lower.x) + double(upper.x))),
                     static_cast<float>(0.5 * (double(lower.y) + double(upper.y))));
    view->zoom =
        static_cast<float>(std::clamp(zoom, double(k_wheelZoomMin), double(k_wheelZoomMax)));
    return true;
}

bool FixtureBounds(const b2World& world, b2AABB* box)
{
    bool any = false;
    for (const b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        const b2Transform& transform = body->GetTransform();
        for (const b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
             fixture = fixture->GetNext())
        {
            const b2Shape* shape = fixture->GetShape();
            for (int32 child = 0; child < shape->GetChildCount(); ++child)
            {
                b2AABB shapeBox;
                shape->ComputeAABB(&shapeBox, transform, child);
                // The first box is assigned, so the caller need not initialise `*box`; it stays
                // unwritten when the result is false.
                if (any)
                {
                    box->Combine(shapeBox);
                }
                else
                {
                    *box = shapeBox;
                    any = true;
                }
            }
        }
    }
    return any;
}
