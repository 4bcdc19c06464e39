// The screen rectangle an object covers: the part of its box inside the view volume, under the
// matrices the object is drawn with, mapped to the viewport and bounded with a margin. That part
// is reached through the box's six faces clipped to the volume as polygons, and the corners of
// the volume that lie inside the box (where it crosses the near or far plane around them, its
// faces may all lie beyond the volume). Each of the box's twelve edges is a side of two faces, so
// the clipped faces hold what of the edges is in view: the rectangle holds the one around the
// edges that OpenGL's feedback mode reports (to within the rounding of single precision, which
// can move a side by a pixel that no covered pixel reaches), and it also reaches where the box
// covers a corner of the view or a band along a side and no edge ends. The tests compare both
// on a table of random poses and check that every pixel the box covers lies inside.
//
// The box is projected on the processor rather than by OpenGL's feedback mode: the software
// renderer leaks memory for every batch of primitives drawn in feedback mode, and a screen saver
// draws for hours. The clipping and mapping are those OpenGL applies, in single precision.
#pragma once

#include <cstdint>

#include "scene/screen_rect.h"
#include "scene/shape_box.h"

// Coordinates are clamped to +-this before they become integers: far beyond any viewport, and
// well inside what a system region and a 32-bit width hold.
constexpr int32_t pixelCoordinateLimit = 1 << 24;

// Where a point of object coordinates lands in the window: the OpenGL matrices (column-major,
// as OpenGL keeps them) and the viewport.
struct ViewTransform {
    float modelView[16];
    float projection[16];
    int32_t viewport[4]; // x, y, width, height
};

// A point in window coordinates (origin bottom-left, y up).
struct WindowPoint {
    double x, y;
};

// The matrices and viewport of the current context.
ViewTransform currentViewTransform();

// The rectangle (OpenGL window coordinates, both ends included) around every pixel the box can
// cover under view; invalid (left 1, right 0) when none of it is in view.
ScreenRect projectBox(const ShapeBox& box, const ViewTransform& view);
// The same under the current context's matrices and viewport. Needs the context current.
ScreenRect projectBox(const ShapeBox& box);

// The integer rectangle around the points, widened by half a pixel below and one and a half
// above before truncation toward zero, so it holds every pixel drawn near them. Points with a NaN
// coordinate bound nothing; invalid when no point is left.
ScreenRect boundsOfPoints(const WindowPoint* points, int count);
