// The box around a shape in its own (unit sphere) coordinates, and its eight corners in the order
// of a closed loop along eight of its twelve edges; the bounds name the box's faces by places in
// that loop.
#pragma once

struct ShapeBox {
    float xMin, xMax, yMin, yMax, zMin, zMax;
};

struct BoxOutline {
    static constexpr int loopCorners = 8;
    float loop[loopCorners][3];
};

BoxOutline outlineOf(const ShapeBox& box);
