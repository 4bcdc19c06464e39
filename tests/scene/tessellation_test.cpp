// The shape generators: counts, the sphere and winding rules, the exact points the meshes are
// built to hit, the guards of the builder, and the OpenGL form of the builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <set>

#include "scene/tessellation.h"
#include "tests/scene/recording_sink.h"
#include "tests/support/gl_test_context.h"

namespace {

// Lets a test make the nothrow array new, which the quarters' row buffer uses, fail.
bool failNothrowArrayNew = false;

} // namespace

// Replaces the global nothrow array new for the whole test program. Setting failNothrowArrayNew
// makes each such request return null until the flag is cleared again.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (failNothrowArrayNew)
        return nullptr;
    // malloc(0) may return null, which a caller would read as a failed allocation, so a request
    // for 0 bytes is turned into one for 1.
    return std::malloc(size != 0 ? size : 1);
}

namespace {

const double kPi = 3.14159265358979323846;
// Single-precision rounding of three coordinates and of their squares.
const double kUnitTolerance = 1e-6;

// For one detail level: n segments, m bands and q rows. In the table n is 2 to the power of detail
// and q is n + 1. Every m and q is odd, so taking every second band or row from the first also
// takes the last one.
struct DetailNumbers {
    unsigned detail, n, m, q;
};
const DetailNumbers kDetails[] = {
    {1, 2, 3, 3}, {2, 4, 3, 5}, {3, 8, 5, 9}, {4, 16, 7, 17}, {5, 32, 11, 33},
};

const ShapeKind kKinds[] = {SphericalQuarters,      SphericalTriangles, SphericalRings,
                            MultipleSphericalRings, SphericalStripes,   StripedSphericalQuarters};

// Shape numbers are one above the ShapeKind value, which leaves 0 as an unknown shape. Each call
// starts with an empty sink, so a recording holds one shape.
RecordingSink recordShape(unsigned detail, ShapeKind kind) {
    RecordingSink sink;
    buildShape(sink, detail, kind + 1u);
    return sink;
}

Point pointOf(const float p[3]) { return Point{p[0], p[1], p[2]}; }

// The sum isn't halved, because normalize3 removes any common scale: (1,0,0) and (0,1,0) give
// (1,1,0), then about (0.7071, 0.7071, 0). The sums are single precision so that results can be
// compared bit for bit with the generated vertices. Swapping a and b changes nothing, as float
// addition is commutative.
Point midpoint(const Point& a, const Point& b) {
    float sum[3] = {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
    normalize3(sum);
    return pointOf(sum);
}

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Normal of the triangle (by its winding) dotted with its centroid: positive when the triangle
// is counter-clockwise seen from outside the sphere.
double outwardness(const Triangle& t) {
    // For the corners (1,0,0), (0,1,0), (0,0,1) the edges are u = (-1,1,0) and v = (-1,0,1). Their
    // cross product is (1,1,1), the centroid is (1/3,1/3,1/3) and the result is 1. Swapping two
    // corners gives -1, and a triangle without area gives 0, so callers test for strictly above 0.
    double u[3], v[3], normal[3], centroid[3];
    for (int k = 0; k < 3; ++k) {
        // The cast comes before the subtraction, so the difference of two close floats is taken in
        // double and small triangles keep a reliable sign.
        u[k] = static_cast<double>(t[1][k]) - t[0][k];
        v[k] = static_cast<double>(t[2][k]) - t[0][k];
        centroid[k] = (static_cast<double>(t[0][k]) + t[1][k] + t[2][k]) / 3.0;
    }
    normal[0] = u[1] * v[2] - u[2] * v[1];
    normal[1] = u[2] * v[0] - u[0] * v[2];
    normal[2] = u[0] * v[1] - u[1] * v[0];
    return dot(normal, centroid);
}

// Left squared because the sphere has radius 1: the square can be compared with 1 directly,
// without the rounding of a square root.
double lengthSquared(const Point& p) {
    const double v[3] = {p[0], p[1], p[2]};
    return dot(v, v);
}

// ---------------------------------------------------------------------------------------------
// Shared routines and the face table

TEST(Tessellation, DetailGivesSegmentBandAndRowNumbers) {
    for (const DetailNumbers& d : kDetails) {
        SCOPED_TRACE(d.detail);
        EXPECT_EQ(segmentNumber(d.detail), d.n);
        // Bands and rows are derived from the segment number, not from the detail: detail 3 gives
        // n = 8, and 8 gives m = 5 and q = 9.
        EXPECT_EQ(bandNumber(d.n), d.m);
        EXPECT_EQ(rowNumber(d.n), d.q);
    }
}

TEST(Tessellation, LerpStepEndsExactlyAndStepsInDoublePrecision) {
    struct Case {
        float a, b;
        unsigned i, count;
        float expected;
    };
    const Case cases[] = {
        {0.1f, 0.7f, 0, 3, 0.1f}, // step 0 is a
        {0.1f, 0.7f, 3, 3, 0.7f}, // the last step is b, not a rounded sum
        {0.1f, 0.7f, 9, 3, 0.7f}, // past the end stays on b
        {0.1f, 0.7f, 0, 0, 0.7f}, // a count of 0 gives b, without dividing
        {0.3f, -0.9f, 5, 0, -0.9f},     {-0.4f, 0.4f, 5, 5, 0.4f}, // the belt's top edge
        {0.1f, 0.3f, 1, 2, 0.2f}, // single-precision steps would give the next float up
        {1.0f, 0.0f, 1, 3, 0.6666667f}, {-1.0f, 0.0f, 32, 33, -0.030303031f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.i << "/" << c.count);
        // Compared with ==, not with a tolerance. The belt tests expect edges of exactly -0.4f and
        // 0.4f, which holds only if the first and last steps return their end points unchanged.
        EXPECT_EQ(lerpStep(c.a, c.b, c.i, c.count), c.expected);
    }
}

TEST(Tessellation, Normalize3ScalesToUnitLength) {
    // 1/sqrt(2) rounded to single: the factor normalize3 stores, times 1.
    const float halfRoot2 = 0.70710677f;
    float diagonal[3] = {1.0f, 1.0f, 0.0f};
    normalize3(diagonal);
    EXPECT_TRUE(sameBits(pointOf(diagonal), Point{halfRoot2, halfRoot2, 0.0f}));

    float axis[3] = {0.0f, 0.0f, -2.0f};
    normalize3(axis);
    // The length is 2, so the factor is 0.5 and the result is exact, which allows a comparison of
    // bits.
    EXPECT_TRUE(sameBits(pointOf(axis), Point{0.0f, 0.0f, -1.0f}));

    // 9 + 16 + 144 = 169, so the length is 13. The factor 1/13 has no exact float form, hence the
    // tolerance below.
    float skew[3] = {3.0f, -4.0f, 12.0f};
    normalize3(skew);
    EXPECT_NEAR(skew[0], 3.0 / 13.0, 1e-7);
    EXPECT_NEAR(skew[1], -4.0 / 13.0, 1e-7);
    EXPECT_NEAR(skew[2], 12.0 / 13.0, 1e-7);
}

TEST(Tessellation, OctahedronFacesCoverEachOctantOnceCounterClockwise) {
    // Eight faces are inserted, so a final size of 8 means that no octant came up twice and none
    // was left out.
    std::set<int> octants;
    for (int f = 0; f < 8; ++f) {
        SCOPED_TRACE(f);
        const OctahedronFace& face = OctahedronFaces[f];
        const Triangle corners = {pointOf(face.a), pointOf(face.b), pointOf(face.c)};
        // One bit per axis, x first, set when the face lies on the positive side. A face with
        // corners on +x, +y and -z gives binary 110, which is 6, and a sign product of -1.
        int octant = 0;
        int signProduct = 1;
        for (int k = 0; k < 3; ++k) {
            // Each corner is a unit axis point; the three corners lie on the three axes.
            double sum = 0;
            for (const Point& p : corners) {
                EXPECT_EQ(lengthSquared(p), 1.0);
                EXPECT_TRUE(p[k] == 0.0f || std::fabs(p[k]) == 1.0f);
                sum += p[k];
            }
            // Each corner has one nonzero coordinate, so there are three to share among three
            // axes. A sum of 1 or -1 on every axis is then possible only with exactly one corner
            // on each.
            EXPECT_EQ(std::fabs(sum), 1.0);
            octant = octant * 2 + (sum > 0 ? 1 : 0);
            signProduct *= sum > 0 ? 1 : -1;
        }
        EXPECT_GT(outwardness(corners), 0.0);
        // Faces that share an edge differ in one sign, so their products are opposite. Each edge
        // of the octahedron therefore has one face from 0..3 on one side and one from 4..7 on the
        // other, which the edge midpoint test further down depends on.
        EXPECT_EQ(signProduct, f < 4 ? 1 : -1);
        octants.insert(octant);
        // The quarter shapes are built on faces 0..3 with their rows counted from A, so this
        // layout is what puts their last row on x = 0.
        if (f < 4) {
            EXPECT_EQ(std::fabs(face.a[0]), 1.0f); // A on the x axis, B-C on x = 0
            EXPECT_EQ(face.b[0], 0.0f);
            EXPECT_EQ(face.c[0], 0.0f);
        }
    }
    EXPECT_EQ(octants.size(), 8u);
}

// ---------------------------------------------------------------------------------------------
// Rules shared by every shape

struct MeshCounts {
    size_t triangles, primitives, vertices;
};

// Closed formulas for the size of each mesh, worked out from n, m and q without running a
// generator.
MeshCounts expectedCounts(ShapeKind kind, const DetailNumbers& d) {
    const size_t n = d.n, m = d.m, q = d.q;
    // Rounded up, because the first band or row is kept: m = 5 keeps bands 0, 2 and 4, and q = 9
    // keeps rows 1, 3, 5, 7 and 9.
    const size_t rings = (m + 1) / 2, stripedRows = (q + 1) / 2;
    // pow may return slightly less than the whole number, and the cast truncates. Adding 0.5 first
    // keeps 3^5 at 243 instead of 242.
    const size_t power3 = static_cast<size_t>(std::pow(3.0, d.detail) + 0.5);
    switch (kind) {
    case SphericalQuarters: // rows of 2r - 1 triangles, 2r + 1 vertices
        // Summed over r = 1..q, 2r - 1 gives q * q and 2r + 1 gives q * q + 2q. For q = 9 that is
        // 81 triangles and 99 vertices per face, or 324 and 396 for the four faces.
        return {4 * q * q, 4 * q, 4 * (q * q + 2 * q)};
    case SphericalTriangles: // one batch, 3^d triangles per face
        return {8 * power3, 1, 24 * power3};
    case SphericalRings: // m bands of 4n quads
        // A full circle has 4n quads of two triangles each. The strip needs 4n + 1 columns of two
        // vertices, since the first column is repeated to close it. With n = 8 and m = 5 this is
        // 320 triangles and 330 vertices.
        return {m * 8 * n, m, m * 2 * (4 * n + 1)};
    case MultipleSphericalRings:
        return {rings * 8 * n, rings, rings * 2 * (4 * n + 1)};
    case SphericalStripes: // 2n stripes of m quads
        return {2 * n * 2 * m, 2 * n, 2 * n * 2 * (m + 1)};
    case StripedSphericalQuarters: // odd rows r = 2j + 1 only
        // Row 2j + 1 has 4j + 1 triangles and 4j + 3 vertices. With R striped rows the sums are 2R
        // * R - R and 2R * R + R: for q = 9, R is 5, giving 45 and 55 per face.
        return {4 * (2 * stripedRows * stripedRows - stripedRows), 4 * stripedRows,
                4 * (2 * stripedRows * stripedRows + stripedRows)};
    }
    return {0, 0, 0};
}

TEST(ShapeMesh, EveryShapeAtEveryDetailHasTheCountsOfItsMesh) {
    for (ShapeKind kind : kKinds) {
        for (const DetailNumbers& d : kDetails) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " detail " << d.detail);
            const RecordingSink sink = recordShape(d.detail, kind);
            const MeshCounts expected = expectedCounts(kind, d);
            EXPECT_FALSE(sink.misused());
            EXPECT_EQ(trianglesOf(sink).size(), expected.triangles);
            EXPECT_EQ(sink.primitives().size(), expected.primitives);
            EXPECT_EQ(sink.vertexCount(), expected.vertices);
            // Only the spherical triangles are separate triangles; the other shapes are strips,
            // where each vertex after the second adds a triangle.
            const GLenum mode = kind == SphericalTriangles ? GL_TRIANGLES : GL_TRIANGLE_STRIP;
            for (const Primitive& p : sink.primitives())
                EXPECT_EQ(p.mode, mode);
        }
    }
}

TEST(ShapeMesh, TrianglesMatchTheFiguresOfEachShape) {
    struct Case {
        ShapeKind kind;
        unsigned detail;
        size_t triangles;
    };
    // Plain numbers that don't pass through expectedCounts, so a mistake shared by its formulas
    // and the generators would still show up here.
    const Case cases[] = {
        {SphericalRings, 1, 48},
        {MultipleSphericalRings, 1, 32},
        {SphericalStripes, 1, 24},
        {SphericalQuarters, 1, 36},
        {StripedSphericalQuarters, 1, 24},
        {SphericalRings, 3, 320},
        {MultipleSphericalRings, 3, 192},
        {SphericalStripes, 3, 160},
        {SphericalQuarters, 3, 324},
        {StripedSphericalQuarters, 3, 180},
        {SphericalRings, 5, 2816},
        {MultipleSphericalRings, 5, 1536},
        {SphericalStripes, 5, 1408},
        {SphericalQuarters, 5, 4356},
        {StripedSphericalQuarters, 5, 2244},
        {SphericalTriangles, 1, 24},
        {SphericalTriangles, 2, 72},
        {SphericalTriangles, 3, 216},
        {SphericalTriangles, 4, 648},
        {SphericalTriangles, 5, 1944},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " detail " << c.detail);
        EXPECT_EQ(trianglesOf(recordShape(c.detail, c.kind)).size(), c.triangles);
    }
    // The largest list of the scene.
    const RecordingSink largest = recordShape(5, SphericalQuarters);
    // 4 faces of 33 rows make 132 strips, with 4 * (33 * 33 + 2 * 33) = 4620 vertices. The
    // spherical triangles issue more vertices for fewer triangles, 3 * 1944 = 5832, because
    // separate triangles share none.
    EXPECT_EQ(largest.primitives().size(), 132u);
    EXPECT_EQ(largest.vertexCount(), 4620u);
    EXPECT_EQ(recordShape(5, SphericalTriangles).vertexCount(), 5832u);
}

TEST(ShapeMesh, EveryVertexIsOnTheSphereAndEveryTriangleFacesOutward) {
    for (ShapeKind kind : kKinds) {
        for (const DetailNumbers& d : kDetails) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " detail " << d.detail);
            const RecordingSink sink = recordShape(d.detail, kind);
            // Failures are counted and checked once per shape, so a broken generator gives one
            // message instead of thousands. The inward test is written as a negation so that a NaN
            // counts as a failure too.
            int offSphere = 0, inward = 0;
            for (const Point& p : sink.allVertices())
                offSphere += std::fabs(lengthSquared(p) - 1.0) > kUnitTolerance;
            for (const Triangle& t : trianglesOf(sink))
                inward += !(outwardness(t) > 0.0);
            EXPECT_EQ(offSphere, 0);
            EXPECT_EQ(inward, 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Belt shapes

const ShapeKind kBeltKinds[] = {SphericalRings, MultipleSphericalRings, SphericalStripes};

TEST(BeltShapes, StayInsideTheBelt) {
    for (ShapeKind kind : kBeltKinds) {
        for (const DetailNumbers& d : kDetails) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " detail " << d.detail);
            for (const Point& p : recordShape(d.detail, kind).allVertices()) {
                // The limit has to be the float 0.4f. It is slightly larger than the double 0.4,
                // so vertices lying exactly on the belt's edge would fail against the double.
                ASSERT_LE(std::fabs(p[2]), 0.4f);
                ASSERT_LE(static_cast<double>(p[0]) * p[0] + static_cast<double>(p[1]) * p[1], 1.0);
            }
        }
    }
}

TEST(BeltShapes, RingsSpanTheBeltExactlyAndCloseTheirCircle) {
    // Both kinds can be checked for the upper edge because m is odd: the last band, m - 1, has an
    // even index and so is one of the separate rings.
    for (ShapeKind kind : {SphericalRings, MultipleSphericalRings}) {
        for (const DetailNumbers& d : kDetails) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " detail " << d.detail);
            const RecordingSink sink = recordShape(d.detail, kind);
            ASSERT_FALSE(sink.primitives().empty());
            EXPECT_EQ(sink.primitives().front().vertices[1][2], -0.4f); // lower edge of band 0
            EXPECT_EQ(sink.primitives().back().vertices[0][2], 0.4f);   // upper edge of the top
            for (const Primitive& band : sink.primitives()) {
                const std::vector<Point>& v = band.vertices;
                ASSERT_EQ(v.size(), 2 * (4 * d.n + 1));
                // Column 4n at a full turn: the same x and z as column 0, y off by ~1e-16.
                for (size_t k = 0; k < 2; ++k) {
                    const Point& first = v[k];
                    const Point& last = v[v.size() - 2 + k];
                    EXPECT_EQ(last[0], first[0]);
                    EXPECT_EQ(last[2], first[2]);
                    EXPECT_EQ(first[1], 0.0f);
                    EXPECT_NEAR(last[1], 0.0, 1e-12);
                }
            }
        }
    }
}

TEST(BeltShapes, Detail3BandsHaveEqualHeights) {
    // The belt is 0.8 high and detail 3 has 5 bands, so each is 0.16 high.
    const double edges[] = {-0.4, -0.24, -0.08, 0.08, 0.24, 0.4};
    const RecordingSink rings = recordShape(3, SphericalRings);
    ASSERT_EQ(rings.primitives().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const std::vector<Point>& v = rings.primitives()[i].vertices;
        for (size_t k = 0; k < v.size(); k += 2) {
            EXPECT_NEAR(v[k][2], edges[i + 1], 1e-7); // upper vertex first
            EXPECT_NEAR(v[k + 1][2], edges[i], 1e-7);
        }
    }
    // The separate rings are bands 0, 2 and 4: the middle one centred on the equator.
    const RecordingSink multiple = recordShape(3, MultipleSphericalRings);
    ASSERT_EQ(multiple.primitives().size(), 3u);
    for (size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        // Equality of bits shows that a separate ring uses the same edges and columns as its band
        // in the full set, not heights worked out afresh from the smaller ring count.
        EXPECT_TRUE(sameBits(multiple.primitives()[r], rings.primitives()[2 * r]));
    }
}

TEST(BeltShapes, StripesFillTheEvenSectorsFromBottomToTop) {
    for (const DetailNumbers& d : kDetails) {
        SCOPED_TRACE(d.detail);
        const RecordingSink sink = recordShape(d.detail, SphericalStripes);
        ASSERT_EQ(sink.primitives().size(), 2 * d.n);
        // The circle has 4n sectors, so one spans 2 * pi / (4n). Stripe s fills sector 2s: with n
        // = 8 a sector is 11.25 degrees and stripe 3 runs from 67.5 to 78.75 degrees.
        const double sectorAngle = kPi / (2 * d.n);
        for (size_t s = 0; s < sink.primitives().size(); ++s) {
            const std::vector<Point>& v = sink.primitives()[s].vertices;
            // m quads stacked on each other need m + 1 rows of two vertices.
            ASSERT_EQ(v.size(), 2 * (d.m + 1));
            EXPECT_EQ(v.front()[2], -0.4f);
            EXPECT_EQ(v.back()[2], 0.4f);
            for (size_t k = 0; k < v.size(); ++k) {
                // Even vertices on the sector's starting edge, odd ones on its far edge.
                const double angle = (2 * s + k % 2) * sectorAngle;
                // Radius of the circle in which the plane at this height cuts the unit sphere,
                // about 0.917 at z = 0.4. It is taken from the vertex's own z, so this part checks
                // the angle and not the spacing of the rows.
                const double rho = std::sqrt(1.0 - static_cast<double>(v[k][2]) * v[k][2]);
                ASSERT_NEAR(v[k][0], rho * std::cos(angle), 1e-6) << "stripe " << s << " " << k;
                ASSERT_NEAR(v[k][1], rho * std::sin(angle), 1e-6) << "stripe " << s << " " << k;
                // k - k % 2 is the first vertex of the same row, so both ends of a row must have
                // the very same height.
                ASSERT_EQ(v[k][2], v[k - k % 2][2]) << "a row is level";
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Quarter shapes

// The strip of row r (1..q) of face f in an unstriped quarters recording.
const std::vector<Point>& rowStrip(const RecordingSink& quarters, unsigned q, int f, unsigned r) {
    // Each face contributes q strips in a run, and r counts from 1: face 2, row 4 with q = 9 is
    // strip 18 + 3 = 21.
    return quarters.primitives()[f * q + r - 1].vertices;
}

void expectNear(const Point& actual, const double expected[3]) {
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(actual[k], expected[k], 1e-6) << "component " << k;
}

// Direction of (q - 1) a + b, the first grid point from corner a towards corner b.
void firstStepTowards(const float a[3], const float b[3], unsigned q, double out[3]) {
    // Holds the squared length; the root is taken in the loop that divides. With q = 9, A =
    // (1,0,0) and B = (0,1,0), the sum is (8,1,0) with squared length 65, which gives about
    // (0.992, 0.124, 0).
    double length = 0;
    for (int k = 0; k < 3; ++k) {
        out[k] = (q - 1.0) * a[k] + b[k];
        length += out[k] * out[k];
    }
    for (int k = 0; k < 3; ++k)
        out[k] /= std::sqrt(length);
}

TEST(QuarterShapes, FirstRowIsOneTriangleFromEdgeACThroughAToEdgeAB) {
    for (const DetailNumbers& d : kDetails) {
        const RecordingSink sink = recordShape(d.detail, SphericalQuarters);
        ASSERT_EQ(sink.primitives().size(), 4 * d.q);
        for (int f = 0; f < 4; ++f) {
            SCOPED_TRACE(testing::Message() << "detail " << d.detail << " face " << f);
            const OctahedronFace& face = OctahedronFaces[f];
            const std::vector<Point>& row1 = rowStrip(sink, d.q, f, 1);
            ASSERT_EQ(row1.size(), 3u);
            double onAC[3], onAB[3];
            firstStepTowards(face.a, face.c, d.q, onAC);
            firstStepTowards(face.a, face.b, d.q, onAB);
            expectNear(row1[0], onAC);
            // A is a given corner and must come through unchanged. The points on either side are
            // computed here in double and by the generator in its own way, so they are compared
            // with a tolerance.
            EXPECT_TRUE(sameBits(row1[1], pointOf(face.a)));
            expectNear(row1[2], onAB);
        }
    }
}

TEST(QuarterShapes, RowsInterleaveWithThePreviousRowAndTheLastEndsOnCAndB) {
    for (const DetailNumbers& d : kDetails) {
        const RecordingSink sink = recordShape(d.detail, SphericalQuarters);
        for (int f = 0; f < 4; ++f) {
            SCOPED_TRACE(testing::Message() << "detail " << d.detail << " face " << f);
            // In the strip of row r, the even positions hold its own r + 1 points and the odd ones
            // the r points of the row before. Row 3 has 7 vertices, and its positions 1, 3 and 5
            // must equal positions 0, 2 and 4 of row 2. A difference in a single bit could open a
            // gap between the rows.
            for (unsigned r = 2; r <= d.q; ++r) {
                const std::vector<Point>& row = rowStrip(sink, d.q, f, r);
                const std::vector<Point>& previous = rowStrip(sink, d.q, f, r - 1);
                ASSERT_EQ(row.size(), 2 * r + 1);
                for (unsigned c = 0; c < r; ++c)
                    ASSERT_TRUE(sameBits(row[2 * c + 1], previous[2 * c])) << "row " << r;
            }
            // The last row lies on the great circle x = 0, from C exactly to B exactly.
            const std::vector<Point>& last = rowStrip(sink, d.q, f, d.q);
            EXPECT_TRUE(sameBits(last.front(), pointOf(OctahedronFaces[f].c)));
            EXPECT_TRUE(sameBits(last.back(), pointOf(OctahedronFaces[f].b)));
            for (size_t k = 0; k < last.size(); k += 2)
                EXPECT_EQ(last[k][0], 0.0f) << "column " << k / 2;
        }
    }
}

TEST(QuarterShapes, StripedQuartersAreTheOddRowsOfTheFullMesh) {
    // Equal bit for bit, so the rows left open still feed the strip of the next row.
    for (const DetailNumbers& d : kDetails) {
        const RecordingSink full = recordShape(d.detail, SphericalQuarters);
        const RecordingSink striped = recordShape(d.detail, StripedSphericalQuarters);
        // Counts the striped strips across all faces, so it isn't reset per face. With q = 9, face
        // 1 row 3 is strip 6 here and strip 9 + 2 = 11 of the full mesh.
        size_t next = 0;
        for (int f = 0; f < 4; ++f) {
            for (unsigned r = 1; r <= d.q; r += 2, ++next) {
                SCOPED_TRACE(testing::Message()
                             << "detail " << d.detail << " face " << f << " row " << r);
                // An assertion, not an expectation, because the next statement indexes with this
                // value.
                ASSERT_LT(next, striped.primitives().size());
                EXPECT_TRUE(
                    sameBits(striped.primitives()[next], full.primitives()[f * d.q + r - 1]));
            }
        }
        // Catches extra strips after the last expected one, which the loop wouldn't reach.
        EXPECT_EQ(next, striped.primitives().size());
    }
}

TEST(QuarterShapes, WithoutARowBufferNothingIsIssued) {
    for (ShapeKind kind : {SphericalQuarters, StripedSphericalQuarters}) {
        // The flag is global, so it is set just around the recording and cleared before the check.
        // Left on, it would make later nothrow array allocations fail, including those of other
        // tests.
        failNothrowArrayNew = true;
        const RecordingSink sink = recordShape(3, kind);
        failNothrowArrayNew = false;
        EXPECT_TRUE(sink.primitives().empty()) << "kind " << kind;
    }
}

// ---------------------------------------------------------------------------------------------
// Spherical triangles

std::vector<Point> faceCorners(int f) {
    return {pointOf(OctahedronFaces[f].a), pointOf(OctahedronFaces[f].b),
            pointOf(OctahedronFaces[f].c)};
}

TEST(SphericalTriangles, Depth1IssuesTheCornerTrianglesOfEachFaceInOrder) {
    std::vector<Point> expected;
    auto issue = [&expected](const Point& p, const Point& q, const Point& r) {
        expected.insert(expected.end(), {p, q, r});
    };
    // Each face issues three of its four sub-triangles in the order P, Q, R and leaves the middle
    // one, PQ-QR-PR, open. Repeating this at each level gives the 3^d triangles per face. Here
    // that makes 8 * 3 triangles, or 72 vertices.
    for (int f = 0; f < 8; ++f) {
        const std::vector<Point> c = faceCorners(f);
        Point p = c[0], q = c[1], r = c[2];
        if (f < 4) { // faces 0..3 carry on their middle triangle AB, BC, AC instead
            p = midpoint(c[0], c[1]);
            q = midpoint(c[1], c[2]);
            r = midpoint(c[0], c[2]);
        }
        const Point pq = midpoint(p, q), pr = midpoint(p, r), qr = midpoint(q, r);
        issue(p, pq, pr);
        issue(pq, q, qr);
        issue(pr, qr, r);
    }
    RecordingSink sink;
    drawSphericalTriangles(sink, 1);
    ASSERT_EQ(sink.primitives().size(), 1u);
    const std::vector<Point>& v = sink.primitives()[0].vertices;
    ASSERT_EQ(v.size(), expected.size());
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_TRUE(sameBits(v[i], expected[i])) << "vertex " << i;
}

TEST(SphericalTriangles, Depth0IsTheFlatOctahedron) {
    RecordingSink sink;
    // Called directly because buildShape raises a detail of 0 to 1. Without subdivision, faces
    // 0..3 also issue their full corners instead of the middle triangle, so the result is the
    // closed octahedron.
    drawSphericalTriangles(sink, 0);
    ASSERT_EQ(sink.primitives().size(), 1u);
    const std::vector<Point>& v = sink.primitives()[0].vertices;
    ASSERT_EQ(v.size(), 24u);
    for (int f = 0; f < 8; ++f) {
        const std::vector<Point> c = faceCorners(f);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(sameBits(v[3 * f + k], c[k])) << "face " << f << " corner " << k;
    }
}

TEST(SphericalTriangles, FirstVertexIsTheMidpointOfAAndBOfFace0) {
    const float halfRoot2 = 0.70710677f; // 1/sqrt(2) as normalize3 rounds it
    for (const DetailNumbers& d : kDetails) {
        const RecordingSink sink = recordShape(d.detail, SphericalTriangles);
        ASSERT_FALSE(sink.primitives().empty());
        // Holds at every depth, because splitting keeps the first corner of a triangle as the
        // first corner of its first part.
        EXPECT_TRUE(sameBits(sink.primitives()[0].vertices[0], Point{halfRoot2, halfRoot2, 0.0f}))
            << "detail " << d.detail;
    }
}

TEST(SphericalTriangles, BothPatternsMeetAtTheTwelveEdgeMidpointsBitForBit) {
    const float s = 0.70710677f;
    std::vector<Point> edgeMidpoints;
    // Three choices for the zero coordinate times four sign pairs give the twelve midpoints. For
    // zeroAxis = 2 the indices wrap to 0 and 1, giving (s, s, 0) and its sign variants.
    for (int zeroAxis = 0; zeroAxis < 3; ++zeroAxis)
        for (float first : {s, -s})
            for (float second : {s, -s}) {
                Point p{0.0f, 0.0f, 0.0f};
                p[(zeroAxis + 1) % 3] = first;
                p[(zeroAxis + 2) % 3] = second;
                edgeMidpoints.push_back(p);
            }
    auto contains = [](const RecordingSink& sink, const Point& p) {
        for (const Point& v : sink.allVertices())
            if (sameBits(v, p))
                return true;
        return false;
    };
    for (const DetailNumbers& d : kDetails) {
        // Four faces are gathered in each sink. Each group of four touches all twelve edges once,
        // so every midpoint has to turn up in both recordings, and with equal bits, or the two
        // patterns wouldn't join.
        RecordingSink middles, gaskets;
        for (int f = 0; f < 8; ++f) {
            RecordingSink& sink = f < 4 ? middles : gaskets;
            const OctahedronFace& face = OctahedronFaces[f];
            // The subdivide functions issue vertices only, so the caller has to open and close the
            // primitive around them.
            sink.begin(GL_TRIANGLES);
            if (f < 4)
                subdivideCenter(sink, face.a, face.b, face.c, d.detail);
            else
                subdivideGasket(sink, face.a, face.b, face.c, d.detail);
            sink.end();
        }
        for (const Point& p : edgeMidpoints) {
            SCOPED_TRACE(testing::Message() << "detail " << d.detail << " midpoint " << p[0] << " "
                                            << p[1] << " " << p[2]);
            EXPECT_TRUE(contains(middles, p));
            EXPECT_TRUE(contains(gaskets, p));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The builder's guards

TEST(BuildShape, DetailOutsideOneToFiveIssuesTheClampedDetail) {
    struct Case {
        unsigned detail, clamped;
    };
    // The last two are the largest signed and unsigned values. Read as a signed number, 0xFFFFFFFF
    // would be -1 and be clamped to 1 instead of 5.
    const Case cases[] = {{0, 1}, {6, 5}, {40, 5}, {0x7FFFFFFF, 5}, {0xFFFFFFFF, 5}};
    for (const Case& c : cases) {
        for (ShapeKind kind : kKinds) {
            SCOPED_TRACE(testing::Message() << "detail " << c.detail << " kind " << kind);
            const RecordingSink issued = recordShape(c.detail, kind);
            // Checked first, since two empty recordings would also compare as equal.
            EXPECT_FALSE(issued.primitives().empty());
            EXPECT_TRUE(sameStream(issued, recordShape(c.clamped, kind)));
        }
    }
}

TEST(BuildShape, UnknownShapeNumbersIssueNothing) {
    // The numbers just below and above the valid range 1..6, plus the largest one, which is also
    // what 0 becomes when 1 is subtracted without a sign.
    for (unsigned shapeNumber : {0u, 7u, 0xFFFFFFFFu}) {
        for (unsigned detail : {1u, 3u, 40u}) {
            RecordingSink sink;
            buildShape(sink, detail, shapeNumber);
            EXPECT_TRUE(sink.primitives().empty()) << shapeNumber << " at detail " << detail;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The OpenGL form. Feedback takes the shapes as issued: played back from a display list, this
// renderer bridges consecutive strips with degenerate triangles that feedback would report.

const GLenum kAxisLights[3] = {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2};

// Light i shines along axis i in colour channel i only, so a vertex lit through a unit normal
// gets the colour (max(0, nx), max(0, ny), max(0, nz)).
void lightAlongTheAxes() {
    const GLfloat none[4] = {0, 0, 0, 1};
    const GLfloat white[4] = {1, 1, 1, 1};
    glEnable(GL_LIGHTING);
    // OpenGL starts with a scene ambient of 0.2, which would brighten every channel and break the
    // match between colour and normal.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
    for (int i = 0; i < 3; ++i) {
        // The fourth component stays 0, which makes the light directional: it comes from the same
        // direction at every vertex.
        GLfloat direction[4] = {0, 0, 0, 0};
        GLfloat colour[4] = {0, 0, 0, 1};
        direction[i] = 1;
        colour[i] = 1;
        // OpenGL transforms a light's position by the model-view matrix in force at this call, so
        // the function relies on the identity set by viewTheUnitCube.
        glLightfv(kAxisLights[i], GL_POSITION, direction);
        glLightfv(kAxisLights[i], GL_AMBIENT, none);
        glLightfv(kAxisLights[i], GL_DIFFUSE, colour);
        glLightfv(kAxisLights[i], GL_SPECULAR, none);
        glEnable(kAxisLights[i]);
    }
}

// glOrtho(-1..1) on every axis, model-view identity.
void viewTheUnitCube() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    // Leaves the model-view matrix current, so the caller's glScalef acts on the model and not on
    // the projection.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

struct FeedbackVertex {
    double position[3]; // object coordinates
    double colour[3];
};

// Builds the shape in feedback mode; false when the buffer overflowed or held anything but
// triangles.
bool feedbackTriangles(unsigned detail, unsigned shapeNumber, const GLTestContext& context,
                       std::vector<FeedbackVertex>& vertices, size_t& triangles) {
    const int floatsPerVertex = 7; // x, y, z, r, g, b, a
    // A triangle takes 2 + 3 * 7 = 23 values. The largest case, 1944 spherical triangles, needs
    // 44712 of the 131072 available.
    std::vector<GLfloat> buffer(1 << 17);
    // The buffer has to be given before feedback mode is entered; OpenGL rejects the mode change
    // otherwise.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    buildShape(detail, shapeNumber);
    // Leaving feedback mode returns the number of values written, or a negative number when the
    // buffer was too small.
    const GLint used = glRenderMode(GL_RENDER);
    if (used < 0)
        return false;
    triangles = 0;
    // The fixed step assumes that every entry is a triangle, which the first check in the loop
    // confirms before the vertices are read. Clipping could produce polygons with more corners,
    // but at half scale the shapes stay well inside the view volume.
    for (GLint i = 0; i < used; i += 2 + 3 * floatsPerVertex) {
        if (static_cast<GLenum>(buffer[i]) != GL_POLYGON_TOKEN || buffer[i + 1] != 3.0f)
            return false;
        ++triangles;
        for (int k = 0; k < 3; ++k) {
            // With x = 1, the scale gives 0.5 and the viewport three quarters of the width, and 4
            // * 0.75 - 2 is 1 again. Depth has the opposite sign because glOrtho looks along
            // negative z. New vertices are appended, so the caller passes an empty vector.
            const GLfloat* v = &buffer[i + 2 + k * floatsPerVertex];
            // Window coordinates back through the viewport, the projection and the scale 0.5.
            vertices.push_back({{4.0 * v[0] / context.width() - 2.0,
                                 4.0 * v[1] / context.height() - 2.0, 2.0 - 4.0 * v[2]},
                                {v[3], v[4], v[5]}});
        }
    }
    return true;
}

struct GLCase {
    unsigned detail, shapeNumber;
};
// Each shape once at detail 2, then a detail that gets clamped to 5, and two unknown shape numbers
// that must draw nothing.
const GLCase kGLCases[] = {{2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {40, 2}, {3, 0}, {3, 7}};

TEST(BuildShapeInOpenGL, IssuesTheRecordedTrianglesLitThroughUnitNormalsAtTheirPositions) {
    GLTestContext context;
    ASSERT_TRUE(context.ok());
    // The order matters: the view sets the identity under which the lights are placed, and the
    // scale is applied after both.
    viewTheUnitCube();
    lightAlongTheAxes();
    // The scale makes the transformed normals twice as long: only the builder's GL_NORMALIZE
    // brings the colours back to those of unit normals.
    glScalef(0.5f, 0.5f, 0.5f);
    for (const GLCase& c : kGLCases) {
        SCOPED_TRACE(testing::Message() << "detail " << c.detail << " shape " << c.shapeNumber);
        RecordingSink recorded;
        buildShape(recorded, c.detail, c.shapeNumber);

        std::vector<FeedbackVertex> vertices;
        size_t triangles = 0;
        ASSERT_TRUE(feedbackTriangles(c.detail, c.shapeNumber, context, vertices, triangles));
        // The builder has to switch GL_NORMALIZE off again after use, so its setting doesn't leak
        // into whatever is drawn next.
        EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(triangles, trianglesOf(recorded).size());

        int mismatched = 0;
        for (const FeedbackVertex& v : vertices) {
            const double* p = v.position;
            // On a unit sphere the normal equals the position, so the colour should be the
            // position with negative parts cut to 0. Without normalizing, a component of 0.6 would
            // reach the light as 1.2 and be clamped to 1. The tolerances allow for the trip
            // through window coordinates.
            bool ok = std::fabs(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] - 1.0) < 1e-3;
            for (int k = 0; k < 3; ++k)
                ok = ok && std::fabs(v.colour[k] - std::fmax(0.0, p[k])) < 2e-3;
            mismatched += !ok;
        }
        EXPECT_EQ(mismatched, 0);
    }
}

TEST(BuildShapeInOpenGL, CompiledListDrawsTheShapeAndEndsWithNormalizeOff) {
    GLTestContext context;
    ASSERT_TRUE(context.ok());
    viewTheUnitCube();
    glColor3f(1, 1, 1);
    for (const GLCase& c : kGLCases) {
        SCOPED_TRACE(testing::Message() << "detail " << c.detail << " shape " << c.shapeNumber);
        const GLuint list = glGenLists(1);
        ASSERT_NE(list, 0u);
        // GL_COMPILE stores the commands without running them, so nothing is drawn and
        // GL_NORMALIZE doesn't change until glCallList.
        glNewList(list, GL_COMPILE);
        buildShape(c.detail, c.shapeNumber);
        glEndList();
        // Clears the previous case's picture. Otherwise the unknown shape numbers, which come
        // last, would seem to have drawn something.
        glClear(GL_COLOR_BUFFER_BIT);
        glCallList(list);
        EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
        glDeleteLists(list, 1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        const std::vector<unsigned char> rgb = context.readBackBuffer();
        // The background is black, OpenGL's initial clear colour, so any byte other than 0 comes
        // from the shape.
        const bool drawn = std::any_of(rgb.begin(), rgb.end(), [](unsigned char b) { return b; });
        EXPECT_EQ(drawn, c.shapeNumber >= 1 && c.shapeNumber <= 6);
    }
}

} // namespace
