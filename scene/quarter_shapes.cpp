// The quarter shapes: the four octants of faces 0..3 meshed row by row from corner A.
#include <memory>
#include <new>

#include "scene/tessellation.h"

namespace {

struct Point3 {
    float v[3];
};

// Component-wise lerpStep between two points.
void lerpPoint(const float a[3], const float b[3], unsigned i, unsigned count, float out[3]) {
    for (int k = 0; k < 3; ++k)
        out[k] = lerpStep(a[k], b[k], i, count);
}

void copyPoint(const float from[3], float to[3]) {
    for (int k = 0; k < 3; ++k)
        to[k] = from[k];
}

// Row r of a face: its points replace the previous row in the buffer whether or not it is drawn.
void meshRow(GeometrySink& sink, const OctahedronFace& face, unsigned r, unsigned rows, bool drawn,
             Point3* previousRow) {
    float onEdgeAC[3], onEdgeAB[3];
    lerpPoint(face.a, face.c, r, rows, onEdgeAC);
    lerpPoint(face.a, face.b, r, rows, onEdgeAB);
    if (drawn)
        sink.begin(GL_TRIANGLE_STRIP);
    for (unsigned c = 0; c <= r; ++c) {
        float point[3];
        lerpPoint(onEdgeAC, onEdgeAB, c, r, point);
        normalize3(point);
        if (drawn) {
            sink.vertex(point);
            if (c < r)
                sink.vertex(previousRow[c].v);
        }
        copyPoint(point, previousRow[c].v);
    }
    if (drawn)
        sink.end();
}

void meshFace(GeometrySink& sink, const OctahedronFace& face, unsigned rows, bool striped,
              Point3* rowBuffer) {
    copyPoint(face.a, rowBuffer[0].v); // row 0 is the single point A
    for (unsigned r = 1; r <= rows; ++r) {
        const bool drawn = !striped || r % 2 == 1;
        meshRow(sink, face, r, rows, drawn, rowBuffer);
    }
}

} // namespace

void drawQuarters(GeometrySink& sink, unsigned n, bool striped) {
    const unsigned rows = rowNumber(n);
    std::unique_ptr<Point3[]> rowBuffer(new (std::nothrow) Point3[rows + 1]);
    if (!rowBuffer)
        return; // without the buffer the shape is left empty
    for (int f = 0; f < 4; ++f)
        meshFace(sink, OctahedronFaces[f], rows, striped, rowBuffer.get());
}
