// The 2D camera: which world rectangle a viewport shows, the conversion from window pixels to
// world points, and the zoom steps of the keys and the mouse wheel.

#ifndef CAMERA_H
#define CAMERA_H

#include <box2d/box2d.h>

/// Half the visible world height at zoom 1, metres. A larger zoom shows more of the world.
constexpr float k_viewHalfHeight = 25.0f;
/// World units the view centre moves per arrow-key press, whatever the zoom.
constexpr float k_panStep = 0.5f;
/// Keys z and x multiply the zoom by these factors and stop at the limits.
constexpr float k_keyZoomOutFactor = 1.1f;
constexpr float k_keyZoomInFactor = 0.9f;
constexpr float k_keyZoomMax = 20.0f;
constexpr float k_keyZoomMin = 0.02f;
/// One wheel notch divides (towards the user: multiplies) the zoom by this factor. The wheel
/// goes far past the key limits but stops where a float projection would lose the view: below
/// k_wheelZoomMin the view's extent nears the float resolution of its centre, and the
/// projection would turn degenerate.
constexpr float k_wheelZoomFactor = 1.1f;
constexpr float k_wheelZoomMin = 1.0e-3f;
constexpr float k_wheelZoomMax = 1.0e3f;

/// A rectangle of the window in pixels, x and y from the bottom-left corner as OpenGL has it.
struct Viewport
{
    int x;
    int y;
    int width;
    int height;
};

/// The world rectangle that the projection maps onto the viewport.
struct ViewBounds
{
    b2Vec2 lower;
    b2Vec2 upper;
};

/// centre ± (k_viewHalfHeight × aspect, k_viewHalfHeight) × zoom with aspect = width / height.
/// Needs a viewport of positive width and height.
ViewBounds ProjectionBounds(const b2Vec2& center, float zoom, const Viewport& viewport);

/// The world point under window pixel (x, y), measured from the window's top-left corner, for
/// a viewport of positive size that spans the window's height.
b2Vec2 PixelToWorld(const ViewBounds& bounds, const Viewport& viewport, int x, int y);

/// Share of the view's height (and width) left free on each side of a world fitted into it.
constexpr float k_fitMargin = 0.05f;
/// The camera that shows a world's box whole and centred in the viewport, with k_fitMargin
/// left on each side along the box's tighter direction.
struct FittedView
{
    b2Vec2 center;
    float zoom;
};
/// The view of `box` in `viewport` (positive size). A box without area still gets a view at
/// least 1 m high; the zoom stays within the wheel's limits. A box that is not finite, or an
/// empty one (lower above upper), gives no view: returns false.
bool FitView(const b2AABB& box, const Viewport& viewport, FittedView* view);

/// The box around every fixture of `world` (each child of each shape, as the broad-phase boxes
/// it at its body's transform); false when the world has no fixtures. What a fitted view shows.
bool FixtureBounds(const b2World& world, b2AABB* box);

/// The zoom after key z (out, up to k_keyZoomMax) and key x (in, down to k_keyZoomMin).
float KeyZoomOut(float zoom);
float KeyZoomIn(float zoom);
/// The zoom after one wheel notch: direction > 0 zooms in, otherwise out.
float WheelZoom(float zoom, int direction);

#endif
