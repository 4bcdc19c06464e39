#include "scene/screen_bounds.h"

#include <cmath>
#include <utility>

#include "scene/gl_headers.h"

namespace {

// Margins around the points, so the truncated rectangle holds every pixel drawn near them.
constexpr double lowMargin = 0.5;
constexpr double highMargin = 1.5;

constexpr ScreenRect emptyRect = {1, 0, 0, 0};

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

// Perspective division, then the viewport's mapping of -1..1 to its pixels.
void toWindow(const int32_t viewport[4], const ClipPoint& p, double& x, double& y) {
    const float halfWidth = viewport[2] * 0.5f, halfHeight = viewport[3] * 0.5f;
    const float reciprocalW = 1.0f / p.w;
    x = p.x * reciprocalW * halfWidth + (viewport[0] + halfWidth);
    y = p.y * reciprocalW * halfHeight + (viewport[1] + halfHeight);
}

// The six faces of the box, as corners of its outline's loop (which visits all eight).
constexpr int boxFaceCount = 6;
constexpr int faceCorners[boxFaceCount][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 3, 4, 7},
                                              {1, 2, 5, 6}, {0, 1, 6, 7}, {2, 3, 4, 5}};
// A face cut by the six planes of the view volume: each cut adds at most one corner.
constexpr int maxFaceCorners = 4 + clipPlaneCount;

struct ClipPolygon {
    ClipPoint corners[maxFaceCorners];
    int count = 0;
};

// The part of the polygon strictly inside one plane (Sutherland-Hodgman); a polygon that only
// touches the plane keeps nothing: no area of it lies inside.
ClipPolygon cutByPlane(const ClipPolygon& polygon, int plane) {
    ClipPolygon kept;
    for (int i = 0; i < polygon.count; ++i) {
        const ClipPoint& a = polygon.corners[i];
        const ClipPoint& b = polygon.corners[(i + 1) % polygon.count];
        const float da = insideDistance(a, plane), db = insideDistance(b, plane);
        if (da > 0.0f)
            kept.corners[kept.count++] = a;
        if ((da > 0.0f) != (db > 0.0f))
            kept.corners[kept.count++] = along(a, b, da / (da - db));
    }
    return kept;
}

// The window points of the box's visible part: the corners of its faces' visible parts and the
// viewport's corners that lie inside it.
constexpr int volumeCornerCount = 8;
constexpr int maxVisiblePoints = boxFaceCount * maxFaceCorners + volumeCornerCount;

struct VisiblePoints {
    WindowPoint points[maxVisiblePoints];
    int count = 0;

    void add(const int32_t viewport[4], const ClipPoint& p) {
        WindowPoint& w = points[count++];
        toWindow(viewport, p, w.x, w.y);
    }
};

// Adds the window position of every corner of the face's visible part. The face's edges are
// sides of that part, so it holds what of them is in view; it also reaches where the box covers
// a corner of the view, or a band along a side, and no edge ends. A face with a corner nowhere
// (under a matrix that is not finite) bounds nothing.
void addVisibleFace(const ClipPoint corners[BoxOutline::loopCorners], const int32_t viewport[4],
                    const int (&face)[4], VisiblePoints& visible) {
    ClipPolygon polygon;
    for (int corner : face) {
        if (!isFinite(corners[corner]))
            return;
        polygon.corners[polygon.count++] = corners[corner];
    }
    for (int plane = 0; plane < clipPlaneCount && polygon.count > 0; ++plane)
        polygon = cutByPlane(polygon, plane);
    for (int i = 0; i < polygon.count; ++i)
        visible.add(viewport, polygon.corners[i]);
}

// The inverse of a column-major matrix by Gauss-Jordan elimination with partial pivoting; false
// when it is singular or not finite.
bool invert(const float m[16], double inverse[16]) {
    double a[4][8];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            a[row][column] = m[column * 4 + row];
            a[row][column + 4] = row == column ? 1.0 : 0.0;
        }
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row)
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column]))
                pivot = row;
        if (!(std::fabs(a[pivot][column]) > 0.0) || !std::isfinite(a[pivot][column]))
            return false;
        for (int k = 0; k < 8; ++k)
            std::swap(a[column][k], a[pivot][k]);
        const double scale = 1.0 / a[column][column];
        for (int k = 0; k < 8; ++k)
            a[column][k] *= scale;
        for (int row = 0; row < 4; ++row) {
            const double factor = a[row][column];
            if (row != column && factor != 0.0)
                for (int k = 0; k < 8; ++k)
                    a[row][k] -= factor * a[column][k];
        }
    }
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            inverse[column * 4 + row] = a[row][column + 4];
    return true;
}

bool holds(const ShapeBox& box, double x, double y, double z) {
    return x >= box.xMin && x <= box.xMax && y >= box.yMin && y <= box.yMax && z >= box.zMin &&
           z <= box.zMax;
}

// Adds each corner of the viewport where a corner of the view volume lies inside the box: the
// box's faces may all lie beyond the near and far planes there, while what it holds is drawn.
void addViewCornersInsideBox(const float toClipSpace[16], const ShapeBox& box,
                             const int32_t viewport[4], VisiblePoints& visible) {
    double toObject[16];
    if (!invert(toClipSpace, toObject))
        return;
    for (int corner = 0; corner < volumeCornerCount; ++corner) {
        const ClipPoint c = {corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f,
                             corner & 4 ? 1.0f : -1.0f, 1.0f};
        const double ndc[4] = {c.x, c.y, c.z, c.w};
        double p[4] = {0.0, 0.0, 0.0, 0.0};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                p[row] += toObject[column * 4 + row] * ndc[column];
        // A point of the volume has a positive w in clip coordinates, and so here.
        if (!(p[3] > 0.0) || !holds(box, p[0] / p[3], p[1] / p[3], p[2] / p[3]))
            continue;
        visible.add(viewport, c);
    }
}

// Truncation toward zero of a value that is never NaN, clamped first so that it converts.
int32_t toPixel(double v) {
    const double limit = pixelCoordinateLimit;
    return static_cast<int32_t>(v < -limit ? -limit : (v > limit ? limit : v));
}

} // namespace

ScreenRect boundsOfPoints(const WindowPoint* points, int count) {
    bool any = false;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    for (int i = 0; i < count; ++i) {
        const WindowPoint& p = points[i];
        // A point that is nowhere bounds nothing; infinities are clamped below.
        if (std::isnan(p.x) || std::isnan(p.y))
            continue;
        if (!any) {
            xMin = xMax = p.x;
            yMin = yMax = p.y;
            any = true;
        }
        xMin = std::fmin(xMin, p.x);
        xMax = std::fmax(xMax, p.x);
        yMin = std::fmin(yMin, p.y);
        yMax = std::fmax(yMax, p.y);
    }
    if (!any)
        return emptyRect;
    // Truncating the extremes equals taking the extremes of the truncated candidates.
    return ScreenRect{toPixel(xMin - lowMargin), toPixel(yMin - lowMargin),
                      toPixel(xMax + highMargin), toPixel(yMax + highMargin)};
}

ScreenRect projectBox(const ShapeBox& box, const ViewTransform& view) {
    float toClipSpace[16];
    multiply(view.projection, view.modelView, toClipSpace);
    const BoxOutline outline = outlineOf(box);
    ClipPoint corners[BoxOutline::loopCorners];
    for (int i = 0; i < BoxOutline::loopCorners; ++i)
        corners[i] = toClip(toClipSpace, outline.loop[i]);
    VisiblePoints visible;
    for (const auto& face : faceCorners)
        addVisibleFace(corners, view.viewport, face, visible);
    addViewCornersInsideBox(toClipSpace, box, view.viewport, visible);
    return boundsOfPoints(visible.points, visible.count);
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
