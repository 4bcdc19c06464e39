/*
 * Corners 0 to 3 lie on xMin and 4 to 7 on xMax; faceCorners indexes them by these positions.
 */
#include "scene/shape_box.h"

BoxOutline outlineOf(const ShapeBox& b) {
    const float x0 = b.xMin, x1 = b.xMax, y0 = b.yMin, y1 = b.yMax, z0 = b.zMin, z1 = b.zMax;
    return BoxOutline{
        {{x0, y0, z0},
         {x0, y0, z1},
         {x0, y1, z1},
         {x0, y1, z0},
         {x1, y1, z0},
         {x1, y1, z1},
         {x1, y0, z1},
         {x1, y0, z0}},
    };
}
