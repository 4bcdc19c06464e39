// The screen rectangle an object covers: the part of its box inside the view volume, under the
// matrices the object is drawn with, mapped to the viewport and bounded with a margin. That part
// is reached through the box's twelve edges clipped to the volume, its six faces clipped as
// polygons (they reach where the box covers a corner of the view or a band along a side and no
// edge ends), and the corners of the volume that lie inside the box (where it crosses the near
// or far plane around them).
//
// The edges are projected on the processor rather than by OpenGL's feedback mode: the software
// renderer leaks memory for every batch of primitives drawn in feedback mode, and a screen saver
// draws for hours. The clipping and mapping here are those OpenGL applies to lines, so the
// edges' rectangle is the one a feedback pass reports: the arithmetic is OpenGL's, in single
// precision and in the order its implementations work. The rectangle is never smaller than the
// edges' one, and the same wherever the edges reach every pixel the box covers (the tests
// compare both on a table of random poses).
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

// A line segment in window coordinates (origin bottom-left, y up).
struct WindowSegment {
    double xa, ya, xb, yb;
};

// The matrices and viewport of the current context.
ViewTransform currentViewTransform();

// The rectangle (OpenGL window coordinates, both ends included) around every pixel the box can
// cover under view; invalid (left 1, right 0) when none of it is in view.
ScreenRect projectBox(const ShapeBox& box, const ViewTransform& view);
// The same under the current context's matrices and viewport. Needs the context current.
ScreenRect projectBox(const ShapeBox& box);

// The integer rectangle around the segments' end points, widened by half a pixel below and one
// and a half above before truncation toward zero, so it holds every pixel drawn near them.
// Segments with a NaN end point bound nothing; invalid when no segment is left.
ScreenRect boundsOfSegments(const WindowSegment* segments, int count);
