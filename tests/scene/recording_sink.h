// A geometry sink that keeps the stream it is given, for comparing vertex streams bit for bit.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "scene/geometry_sink.h"

using Point = std::array<float, 3>;

// The mode is stored beside its vertices because the same points make different triangles under
// GL_TRIANGLES and GL_TRIANGLE_STRIP.
struct Primitive {
    GLenum mode;
    std::vector<Point> vertices;
};

// Bytes are compared, not values: 0.0f and -0.0f count as different, while two NaNs with the same
// bits count as equal.
inline bool sameBits(const Point& a, const Point& b) {
    return std::memcmp(a.data(), b.data(), sizeof(Point)) == 0;
}

inline bool sameBits(const Primitive& a, const Primitive& b) {
    // The sizes must match before the loop runs, since it indexes both vectors by the length of a.
    if (a.mode != b.mode || a.vertices.size() != b.vertices.size())
        return false;
    for (size_t i = 0; i < a.vertices.size(); ++i)
        if (!sameBits(a.vertices[i], b.vertices[i]))
            return false;
    return true;
}

class RecordingSink final : public GeometrySink {
public:
    void begin(GLenum mode) override {
        // A nested begin is flagged yet still starts a new primitive, so the vertices after it go
        // there.
        misused_ = misused_ || open_;
        open_ = true;
        primitives_.push_back(Primitive{mode, {}});
    }
    void vertex(const float point[3]) override {
        // A stray vertex is dropped, because back() on an empty vector is undefined when the
        // stream starts with one.
        if (!open_) {
            misused_ = true;
            return;
        }
        primitives_.back().vertices.push_back(Point{point[0], point[1], point[2]});
    }
    void end() override {
        misused_ = misused_ || !open_;
        open_ = false;
    }

    const std::vector<Primitive>& primitives() const { return primitives_; }
    // A vertex outside begin/end, a nested begin, an end without begin, or a begin left open.
    bool misused() const { return misused_ || open_; }

    size_t vertexCount() const {
        size_t count = 0;
        for (const Primitive& p : primitives_)
            count += p.vertices.size();
        return count;
    }
    std::vector<Point> allVertices() const {
        std::vector<Point> all;
        for (const Primitive& p : primitives_)
            all.insert(all.end(), p.vertices.begin(), p.vertices.end());
        return all;
    }

private:
    std::vector<Primitive> primitives_;
    bool open_ = false;
    // Sticky: once set, no method clears it, so one check after the whole stream is enough.
    bool misused_ = false;
};

// The split into primitives counts as well as the points. Misuse is not compared, so check
// misused() separately.
inline bool sameStream(const RecordingSink& a, const RecordingSink& b) {
    if (a.primitives().size() != b.primitives().size())
        return false;
    for (size_t i = 0; i < a.primitives().size(); ++i)
        if (!sameBits(a.primitives()[i], b.primitives()[i]))
            return false;
    return true;
}

using Triangle = std::array<Point, 3>;

// The triangles as OpenGL assembles them: odd strip triangles swap their first two vertices
// so that the whole strip keeps one winding.
inline std::vector<Triangle> trianglesOf(const RecordingSink& sink) {
    std::vector<Triangle> triangles;
    // Primitives of other modes add no triangles.
    for (const Primitive& p : sink.primitives()) {
        const std::vector<Point>& v = p.vertices;
        if (p.mode == GL_TRIANGLES) {
            // A trailing incomplete triangle is left out: 7 vertices give i = 0 and 3, two
            // triangles. Writing i + 2 < size also avoids unsigned wrap-around on an empty
            // primitive.
            for (size_t i = 0; i + 2 < v.size(); i += 3)
                triangles.push_back(Triangle{v[i], v[i + 1], v[i + 2]});
        } else if (p.mode == GL_TRIANGLE_STRIP) {
            // Five vertices give three triangles: (0, 1, 2), (2, 1, 3) and (2, 3, 4).
            for (size_t i = 0; i + 2 < v.size(); ++i) {
                if (i % 2 == 0)
                    triangles.push_back(Triangle{v[i], v[i + 1], v[i + 2]});
                else
                    triangles.push_back(Triangle{v[i + 1], v[i], v[i + 2]});
            }
        }
    }
    return triangles;
}
