/*
 * Pairs a display list with a box around its geometry, so that drawing also reports the screen
 * rectangle covered.
 */
#include "scene/shape_list.h"

#include "scene/gl_headers.h"
#include "scene/screen_bounds.h"

ShapeList::ShapeList() : box_{}, listId_(0) { setExtent(1.0f); }

void ShapeList::setExtent(float extent) {
    box_ = ShapeBox{-extent, extent, -extent, extent, -extent, extent};
}

void ShapeList::setBox(const ShapeBox& newBox) { box_ = newBox; }

void ShapeList::beginList(uint32_t number, uint32_t mode) {
    listId_ = number;
    glNewList(number, mode);
}

void ShapeList::endList() { glEndList(); }

// The caller sets the object's matrices first; a box out of view gives left 1, right 0 and adds
// nothing.
void ShapeList::drawWithBounds(RectCollector& region) const {
    const ScreenRect rect = projectBox(box_);
    glCallList(listId_);
    if (rect.isValid())
        region.addRect(rect);
}
