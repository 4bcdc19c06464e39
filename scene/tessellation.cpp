#include "scene/tessellation.h"

#include <cmath>

#include "scene/scene_settings.h"

const OctahedronFace OctahedronFaces[8] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},    // + + +
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  // + - -
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  // - - +
    {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},  // - + -
    {{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}, // - - -
    {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},   // - + +
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},   // + + -
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},   // + - +
};

float lerpStep(float a, float b, unsigned i, unsigned count) {
    if (i >= count)
        return b; // the last step lands on b exactly, and a count of 0 never divides
    const double step = static_cast<double>(i) * (static_cast<double>(b) - a);
    return static_cast<float>(a + step / count);
}

void normalize3(float v[3]) {
    const double lengthSquared = static_cast<double>(v[0]) * v[0] +
                                 static_cast<double>(v[1]) * v[1] +
                                 static_cast<double>(v[2]) * v[2];
    const float factor = static_cast<float>(1.0 / std::sqrt(lengthSquared));
    v[0] = factor * v[0];
    v[1] = factor * v[1];
    v[2] = factor * v[2];
}

unsigned segmentNumber(unsigned detail) {
    return static_cast<unsigned>(std::pow(2.0, static_cast<double>(detail)));
}

unsigned bandNumber(unsigned n) { return ((3 * n / 10) | 1) + 2; }

unsigned rowNumber(unsigned n) { return n | 1; }

namespace {

// The stored detail reaches the builder unchecked; the scene's one range rule applies to any
// unsigned value too (a huge one counts as too high).
unsigned clampedDetail(unsigned detail) {
    const int32_t asStored =
        detail > static_cast<unsigned>(maxDetail) ? maxDetail : static_cast<int32_t>(detail);
    return static_cast<unsigned>(tessellationDetail(asStored));
}

} // namespace

void buildShape(GeometrySink& sink, unsigned detail, unsigned shapeNumber) {
    const unsigned depth = clampedDetail(detail);
    const unsigned n = segmentNumber(depth);
    switch (shapeNumber) {
    case SphericalQuarters + 1:
        drawQuarters(sink, n, false);
        break;
    case SphericalTriangles + 1:
        drawSphericalTriangles(sink, depth);
        break;
    case SphericalRings + 1:
        drawRings(sink, n, false);
        break;
    case MultipleSphericalRings + 1:
        drawRings(sink, n, true);
        break;
    case SphericalStripes + 1:
        drawStripes(sink, n);
        break;
    case StripedSphericalQuarters + 1:
        drawQuarters(sink, n, true);
        break;
    default:
        break; // an unknown shape issues no geometry
    }
}

void buildShape(unsigned detail, unsigned shapeNumber) {
    // Part of the list: the renderer scales each object before calling it.
    glEnable(GL_NORMALIZE);
    OpenGLSink sink;
    buildShape(sink, detail, shapeNumber);
    glDisable(GL_NORMALIZE);
}
