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

void ShapeList::drawWithBounds(RectCollector& region) const {
    const ScreenRect rect = projectBox(*this);
    glCallList(listId_);
    if (rect.isValid())
        region.addRect(rect);
}

void ShapeList::drawOutline() const {
    const float x0 = box_.xMin, x1 = box_.xMax, y0 = box_.yMin, y1 = box_.yMax;
    const float z0 = box_.zMin, z1 = box_.zMax;
    glBegin(GL_LINE_LOOP); // eight edges, closing back at the first corner
    glVertex3f(x0, y0, z0);
    glVertex3f(x0, y0, z1);
    glVertex3f(x0, y1, z1);
    glVertex3f(x0, y1, z0);
    glVertex3f(x1, y1, z0);
    glVertex3f(x1, y1, z1);
    glVertex3f(x1, y0, z1);
    glVertex3f(x1, y0, z0);
    glEnd();
    glBegin(GL_LINES); // the four edges the loop leaves out
    glVertex3f(x0, y0, z0);
    glVertex3f(x0, y1, z0);
    glVertex3f(x1, y0, z0);
    glVertex3f(x1, y1, z0);
    glVertex3f(x0, y0, z1);
    glVertex3f(x1, y0, z1);
    glVertex3f(x0, y1, z1);
    glVertex3f(x1, y1, z1);
    glEnd();
}
