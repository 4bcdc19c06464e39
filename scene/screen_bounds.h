// The screen rectangle an object covers: OpenGL itself transforms and clips the twelve edges of
// its box in feedback mode, under the matrices the object is drawn with, and the rectangle
// bounds the resulting segments with a margin.
#pragma once

#include <cstdint>

#include "scene/screen_rect.h"
#include "scene/shape_list.h"

// Twelve GL_2D line entries of five values each, then the pass-through marker's two.
constexpr int feedbackValueCount = 62;
// Coordinates are clamped to +-this before they become integers: far beyond any viewport, and
// well inside what a system region and a 32-bit width hold.
constexpr int32_t pixelCoordinateLimit = 1 << 24;

// The rectangle (OpenGL window coordinates, both ends included) that the box of shape covers
// under the current matrices and viewport; invalid (left 1, right 0) when none of it is in
// view. Needs the context current in GL_RENDER mode; leaves the depth test enabled.
ScreenRect projectBox(const ShapeList& shape);

// The bounding rectangle, with its margin, of the line entries before the pass-through marker
// in a GL_2D feedback buffer of which the first `written` values were filled (negative after
// an overflow). Reads no value at or past `written`.
ScreenRect boundsOfFeedback(const float (&values)[feedbackValueCount], int written);
