// The box around a shape in its own (unit sphere) coordinates, and the order in which its twelve
// edges are visited: a closed loop through eight corners, then the four edges the loop leaves out.
#pragma once

struct ShapeBox {
    float xMin, xMax, yMin, yMax, zMin, zMax;
};

struct BoxOutline {
    static constexpr int loopCorners = 8; // a closed loop: eight edges
    static constexpr int lineEnds = 8;    // four separate edges, two ends each
    float loop[loopCorners][3];
    float lines[lineEnds][3];
};

BoxOutline outlineOf(const ShapeBox& box);
