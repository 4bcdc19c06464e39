// The six shapes cut from the unit sphere and the small routines their generators share.
// Every vertex lies on the unit sphere, its normal is its position, and every triangle is
// counter-clockwise seen from outside. Angles here are radians.
#pragma once

#include "scene/geometry_sink.h"

// Shape kinds in the order of the dialog's shape list; the shape number is kind + 1.
enum ShapeKind {
    SphericalQuarters = 0,
    SphericalTriangles = 1,
    SphericalRings = 2,
    MultipleSphericalRings = 3,
    SphericalStripes = 4,
    StripedSphericalQuarters = 5,
};

// The belt shapes (rings, multiple rings, stripes) lie in -beltHalfHeight <= z <= beltHalfHeight.
constexpr float beltHalfHeight = 0.4f;

struct OctahedronFace {
    float a[3], b[3], c[3];
};
// The eight faces of the unit octahedron, corners counter-clockwise from outside. Faces 0..3
// are the octants where the product of the signs of x, y, z is positive.
extern const OctahedronFace OctahedronFaces[8];

// a + i * (b - a) / count in double precision; b itself once i >= count (also for count 0).
float lerpStep(float a, float b, unsigned i, unsigned count);
// Scales v to unit length in place. Callers never pass the zero vector.
void normalize3(float v[3]);

// Segment, band and row numbers of a detail level: n = 2^detail, m = (3n/10 | 1) + 2, q = n | 1.
unsigned segmentNumber(unsigned detail);
unsigned bandNumber(unsigned n);
unsigned rowNumber(unsigned n);

// Issues shape number 1..6 (kind + 1) at a detail into the open display list, bracketed by
// glEnable/glDisable(GL_NORMALIZE). A shape number outside 1..6 issues only the bracket.
// A detail outside 1..5 is clamped into that range first.
void buildShape(unsigned detail, unsigned shapeNumber);
// The same geometry into any sink, without the GL_NORMALIZE bracket.
void buildShape(GeometrySink& sink, unsigned detail, unsigned shapeNumber);

// Generators; n is the segment number.
void drawQuarters(GeometrySink& sink, unsigned n, bool striped);
void drawRings(GeometrySink& sink, unsigned n, bool multiple);
void drawStripes(GeometrySink& sink, unsigned n);

// "Spherical triangles": midpoint subdivision of the eight octahedron faces.
void drawSphericalTriangles(GeometrySink& sink, unsigned depth);
void subdivideGasket(GeometrySink& sink, const float p[3], const float q[3], const float r[3],
                     unsigned depth);
void subdivideCenter(GeometrySink& sink, const float p[3], const float q[3], const float r[3],
                     unsigned depth);
