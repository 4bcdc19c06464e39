#include "scene/screen_bounds.h"

#include <cmath>

#include "scene/gl_headers.h"

namespace {

// Margins around the end points, so the truncated rectangle holds every pixel drawn near them.
constexpr double lowMargin = 0.5;
constexpr double highMargin = 1.5;

constexpr ScreenRect emptyRect = {1, 0, 0, 0};
constexpr int boxEdgeCount = 12;

// A point in clip coordinates.
struct ClipPoint {
    float x, y, z, w;
};

// The column-major product a * b, as OpenGL forms the matrix that takes object coordinates to
// clip coordinates.
void multiply(const float a[16], const float b[16], float product[16]) {
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            product[column * 4 + row] = a[row] * b[column * 4] + a[4 + row] * b[column * 4 + 1] +
                                        a[8 + row] * b[column * 4 + 2] +
                                        a[12 + row] * b[column * 4 + 3];
}

ClipPoint toClip(const float m[16], const float p[3]) {
    return ClipPoint{p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12],
                     p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
                     p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14],
                     p[0] * m[3] + p[1] * m[7] + p[2] * m[11] + m[15]};
}

bool isFinite(const ClipPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w);
}

// How far inside each of the six planes of the view volume a point lies (-w <= x, y, z <= w);
// negative outside.
constexpr int clipPlaneCount = 6;
float insideDistance(const ClipPoint& p, int plane) {
    switch (plane) {
    case 0:
        return p.w + p.x;
    case 1:
        return p.w - p.x;
    case 2:
        return p.w + p.y;
    case 3:
        return p.w - p.y;
    case 4:
        return p.w + p.z;
    default:
        return p.w - p.z;
    }
}

ClipPoint along(const ClipPoint& from, const ClipPoint& to, float t) {
    return ClipPoint{from.x + t * (to.x - from.x), from.y + t * (to.y - from.y),
                     from.z + t * (to.z - from.z), from.w + t * (to.w - from.w)};
}

// Cuts the segment a-b to its part inside the view volume: each end is moved toward the other by
// the largest fraction that a plane it lies outside of demands. False when nothing is inside; a
// segment that only touches the volume is dropped, as OpenGL drops it.
bool clipToVolume(ClipPoint& a, ClipPoint& b) {
    float cutA = 0.0f, cutB = 0.0f;
    for (int plane = 0; plane < clipPlaneCount; ++plane) {
        const float da = insideDistance(a, plane), db = insideDistance(b, plane);
        if (da < 0.0f && db < 0.0f)
            return false;
        if (da < 0.0f)
            cutA = std::fmax(cutA, da / (da - db));
        if (db < 0.0f)
            cutB = std::fmax(cutB, db / (db - da));
    }
    if (cutA + cutB >= 1.0f)
        return false;
    const ClipPoint originalA = a;
    if (cutA > 0.0f)
        a = along(a, b, cutA);
    if (cutB > 0.0f)
        b = along(b, originalA, cutB);
    return true;
}

// Perspective division, then the viewport's mapping of -1..1 to its pixels.
void toWindow(const int32_t viewport[4], const ClipPoint& p, double& x, double& y) {
    const float halfWidth = viewport[2] * 0.5f, halfHeight = viewport[3] * 0.5f;
    const float reciprocalW = 1.0f / p.w;
    x = p.x * reciprocalW * halfWidth + (viewport[0] + halfWidth);
    y = p.y * reciprocalW * halfHeight + (viewport[1] + halfHeight);
}

// Adds the visible part of one edge to segments; count is advanced when something is visible.
// An end point whose clip coordinates are not finite (a matrix that is not) lies nowhere.
void addVisibleEdge(const float toClipSpace[16], const int32_t viewport[4], const float a[3],
                    const float b[3], WindowSegment* segments, int& count) {
    ClipPoint pa = toClip(toClipSpace, a), pb = toClip(toClipSpace, b);
    if (!isFinite(pa) || !isFinite(pb) || !clipToVolume(pa, pb))
        return;
    WindowSegment& s = segments[count++];
    toWindow(viewport, pa, s.xa, s.ya);
    toWindow(viewport, pb, s.xb, s.yb);
}

struct Extent {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool any = false;
};

void addPoint(Extent& extent, double x, double y) {
    if (!extent.any) {
        extent.xMin = extent.xMax = x;
        extent.yMin = extent.yMax = y;
        extent.any = true;
    }
    extent.xMin = std::fmin(extent.xMin, x);
    extent.xMax = std::fmax(extent.xMax, x);
    extent.yMin = std::fmin(extent.yMin, y);
    extent.yMax = std::fmax(extent.yMax, y);
}

// Truncation toward zero of a value that is never NaN, clamped first so that it converts.
int32_t toPixel(double v) {
    const double limit = pixelCoordinateLimit;
    return static_cast<int32_t>(v < -limit ? -limit : (v > limit ? limit : v));
}

} // namespace

ScreenRect boundsOfSegments(const WindowSegment* segments, int count) {
    Extent extent;
    for (int i = 0; i < count; ++i) {
        const WindowSegment& s = segments[i];
        // A point that is nowhere bounds nothing; infinities are clamped below.
        if (std::isnan(s.xa) || std::isnan(s.ya) || std::isnan(s.xb) || std::isnan(s.yb))
            continue;
        addPoint(extent, s.xa, s.ya);
        addPoint(extent, s.xb, s.yb);
    }
    if (!extent.any)
        return emptyRect;
    // Truncating the extremes equals taking the extremes of the truncated candidates.
    return ScreenRect{toPixel(extent.xMin - lowMargin), toPixel(extent.yMin - lowMargin),
                      toPixel(extent.xMax + highMargin), toPixel(extent.yMax + highMargin)};
}

ScreenRect projectBox(const ShapeBox& box, const ViewTransform& view) {
    float toClipSpace[16];
    multiply(view.projection, view.modelView, toClipSpace);
    const BoxOutline outline = outlineOf(box);
    WindowSegment segments[boxEdgeCount];
    int count = 0;
    for (int i = 0; i < BoxOutline::loopCorners; ++i)
        addVisibleEdge(toClipSpace, view.viewport, outline.loop[i],
                       outline.loop[(i + 1) % BoxOutline::loopCorners], segments, count);
    for (int i = 0; i < BoxOutline::lineEnds; i += 2)
        addVisibleEdge(toClipSpace, view.viewport, outline.lines[i], outline.lines[i + 1], segments,
                       count);
    return boundsOfSegments(segments, count);
}

ViewTransform currentViewTransform() {
    ViewTransform view;
    glGetFloatv(GL_MODELVIEW_MATRIX, view.modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, view.projection);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (int i = 0; i < 4; ++i)
        view.viewport[i] = viewport[i];
    return view;
}

ScreenRect projectBox(const ShapeBox& box) { return projectBox(box, currentViewTransform()); }
