// The belt shapes: rings and stripes around the z axis between the two belt bounds.
#include <cmath>

#include "scene/tessellation.h"

namespace {

const float beltBottom = -beltHalfHeight;
const float beltTop = beltHalfHeight;
const double quarterTurn = 1.5707963267948966;

// Angle of column or sector j when a quarter turn holds n of them.
double columnAngle(unsigned j, unsigned n) { return j * quarterTurn / n; }

// The point of the unit sphere at height z and angle t, issued as normal and vertex.
void issueBeltPoint(GeometrySink& sink, float z, double t) {
    const double rho = std::sqrt(1.0 - static_cast<double>(z) * z);
    const float point[3] = {static_cast<float>(rho * std::cos(t)),
                            static_cast<float>(rho * std::sin(t)), z};
    sink.vertex(point);
}

void drawBand(GeometrySink& sink, unsigned band, unsigned bands, unsigned n) {
    const float upper = lerpStep(beltBottom, beltTop, band + 1, bands);
    const float lower = lerpStep(beltBottom, beltTop, band, bands);
    sink.begin(GL_TRIANGLE_STRIP);
    // Column 4n lies at a full turn and closes the band onto column 0.
    for (unsigned j = 0; j <= 4 * n; ++j) {
        const double t = columnAngle(j, n);
        issueBeltPoint(sink, upper, t);
        issueBeltPoint(sink, lower, t);
    }
    sink.end();
}

void drawStripe(GeometrySink& sink, unsigned sector, unsigned bands, unsigned n) {
    sink.begin(GL_TRIANGLE_STRIP);
    for (unsigned j = 0; j <= bands; ++j) {
        const float z = lerpStep(beltBottom, beltTop, j, bands);
        issueBeltPoint(sink, z, columnAngle(sector, n));
        issueBeltPoint(sink, z, columnAngle(sector + 1, n));
    }
    sink.end();
}

} // namespace

void drawRings(GeometrySink& sink, unsigned n, bool multiple) {
    const unsigned bands = bandNumber(n);
    for (unsigned i = 0; i < bands; ++i) {
        if (multiple && i % 2 == 1)
            continue; // the gaps between separate rings
        drawBand(sink, i, bands, n);
    }
}

void drawStripes(GeometrySink& sink, unsigned n) {
    const unsigned bands = bandNumber(n);
    for (unsigned i = 0; i < 4 * n; i += 2)
        drawStripe(sink, i, bands, n);
}
