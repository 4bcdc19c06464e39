#include "scene/screen_bounds.h"

#include <cmath>

#include "scene/gl_headers.h"

namespace {

constexpr int lineEntryValues = 5; // token, then x and y of both end points
constexpr float passThroughMarker = static_cast<float>(GL_PASS_THROUGH_TOKEN);
// Margins around the end points, so the truncated rectangle holds every pixel drawn near them.
constexpr double lowMargin = 0.5;
constexpr double highMargin = 1.5;

constexpr ScreenRect emptyRect = {1, 0, 0, 0};

struct Extent {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool any = false;
};

// Widens extent by the segment of one line entry's end points (xa, ya, xb, yb).
void addSegment(Extent& extent, const float* ends) {
    for (int i = 0; i < 4; ++i)
        if (std::isnan(ends[i]))
            return; // a point that is nowhere bounds nothing; infinities are clamped below
    for (int i = 0; i < 4; i += 2) {
        const double x = ends[i], y = ends[i + 1];
        if (!extent.any) {
            extent.xMin = extent.xMax = x;
            extent.yMin = extent.yMax = y;
            extent.any = true;
        }
        extent.xMin = x < extent.xMin ? x : extent.xMin;
        extent.xMax = x > extent.xMax ? x : extent.xMax;
        extent.yMin = y < extent.yMin ? y : extent.yMin;
        extent.yMax = y > extent.yMax ? y : extent.yMax;
    }
}

// Truncation toward zero of a value that is never NaN, clamped first so that it converts.
int32_t toPixel(double v) {
    const double limit = pixelCoordinateLimit;
    return static_cast<int32_t>(v < -limit ? -limit : (v > limit ? limit : v));
}

} // namespace

ScreenRect boundsOfFeedback(const float (&values)[feedbackValueCount], int written) {
    // Bounded by the marker, by what was written and by the buffer: a malformed pass reads
    // nothing beyond them.
    const int limit = written < feedbackValueCount ? written : feedbackValueCount;
    Extent extent;
    for (int i = 0; i + lineEntryValues <= limit && values[i] != passThroughMarker;
         i += lineEntryValues)
        addSegment(extent, &values[i + 1]);
    if (!extent.any)
        return emptyRect;
    // Truncating the extremes equals taking the extremes of the truncated candidates.
    return ScreenRect{toPixel(extent.xMin - lowMargin), toPixel(extent.yMin - lowMargin),
                      toPixel(extent.xMax + highMargin), toPixel(extent.yMax + highMargin)};
}

ScreenRect projectBox(const ShapeList& shape) {
    GLfloat buffer[feedbackValueCount] = {};
    glFeedbackBuffer(feedbackValueCount, GL_2D, buffer);
    glRenderMode(GL_FEEDBACK);
    glDisable(GL_DEPTH_TEST);
    shape.drawOutline();
    glPassThrough(0.0f);
    glEnable(GL_DEPTH_TEST); // the scene's standing state
    const GLint written = glRenderMode(GL_RENDER);
    return boundsOfFeedback(buffer, written);
}
