// One shape kind's display list and the box around the shape in its own coordinates.
#pragma once

#include <cstdint>

#include "scene/screen_rect.h"
#include "scene/shape_box.h"

class ShapeList {
public:
    ShapeList();

    void setExtent(float extent);
    void setBox(const ShapeBox& newBox);
    void beginList(uint32_t number, uint32_t mode);
    void endList();
    // Calls the list under the current matrices and hands the screen rectangle of the box to
    // region, unless the box is wholly out of view.
    void drawWithBounds(RectCollector& region) const;

    const ShapeBox& box() const { return box_; }
    uint32_t listId() const { return listId_; }

private:
    ShapeBox box_;
    uint32_t listId_;
};
