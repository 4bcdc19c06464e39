// "Spherical triangles": gaskets on the eight octants by midpoint subdivision on the sphere.
#include "scene/tessellation.h"

namespace {

struct Midpoints {
    float pq[3], pr[3], qr[3];
};

// Sums are order-independent, so faces sharing an edge get the same midpoint bit for bit.
Midpoints midpointsOf(const float p[3], const float q[3], const float r[3]) {
    Midpoints m;
    for (int k = 0; k < 3; ++k) {
        m.pq[k] = p[k] + q[k];
        m.pr[k] = p[k] + r[k];
        m.qr[k] = q[k] + r[k];
    }
    normalize3(m.pq);
    normalize3(m.pr);
    normalize3(m.qr);
    return m;
}

void issueTriangle(GeometrySink& sink, const float p[3], const float q[3], const float r[3]) {
    sink.vertex(p);
    sink.vertex(q);
    sink.vertex(r);
}

} // namespace

void subdivideGasket(GeometrySink& sink, const float p[3], const float q[3], const float r[3],
                     unsigned depth) {
    if (depth == 0) {
        issueTriangle(sink, p, q, r);
        return;
    }
    const Midpoints m = midpointsOf(p, q, r);
    // The three corner triangles keep their parent's winding; the central one is left open.
    subdivideGasket(sink, p, m.pq, m.pr, depth - 1);
    subdivideGasket(sink, m.pq, q, m.qr, depth - 1);
    subdivideGasket(sink, m.pr, m.qr, r, depth - 1);
}

void subdivideCenter(GeometrySink& sink, const float p[3], const float q[3], const float r[3],
                     unsigned depth) {
    if (depth == 0) {
        issueTriangle(sink, p, q, r);
        return;
    }
    const Midpoints m = midpointsOf(p, q, r);
    // Same depth: the central triangle takes the level the corners give up.
    subdivideGasket(sink, m.pq, m.qr, m.pr, depth);
}

void drawSphericalTriangles(GeometrySink& sink, unsigned depth) {
    sink.begin(GL_TRIANGLES);
    for (int f = 0; f < 4; ++f)
        subdivideCenter(sink, OctahedronFaces[f].a, OctahedronFaces[f].b, OctahedronFaces[f].c,
                        depth);
    for (int f = 4; f < 8; ++f)
        subdivideGasket(sink, OctahedronFaces[f].a, OctahedronFaces[f].b, OctahedronFaces[f].c,
                        depth);
    sink.end();
}
