// A pixel rectangle in OpenGL window coordinates (origin bottom-left, y up), and the interface
// through which the scene hands each object's rectangle to whoever collects them.
#pragma once

#include <cstdint>

// Laid out as the Win32 RECT so a system region takes it unchanged. `top` holds the lower
// edge and `bottom` the upper one: the values are never turned into top-down coordinates.
struct ScreenRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    bool isValid() const { return right >= left && bottom >= top; }
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

class RectCollector {
public:
    virtual void addRect(const ScreenRect& rect) = 0;

protected:
    ~RectCollector() = default;
};
