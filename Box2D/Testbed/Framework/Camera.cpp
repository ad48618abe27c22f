#include "Camera.h"

ViewBounds ProjectionBounds(const b2Vec2& center, float zoom, const Viewport& viewport)
{
    const float aspect = static_cast<float>(viewport.width) / static_cast<float>(viewport.height);
    const b2Vec2 extents = zoom * b2Vec2(aspect * k_viewHalfHeight, k_viewHalfHeight);
    return ViewBounds{center - extents, center + extents};
}

b2Vec2 PixelToWorld(const ViewBounds& bounds, const Viewport& viewport, int x, int y)
{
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
    if (direction > 0)
    {
        return b2Max(zoom / k_wheelZoomFactor, k_wheelZoomMin);
    }
    return b2Min(zoom * k_wheelZoomFactor, k_wheelZoomMax);
}
