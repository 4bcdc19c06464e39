// The screen rectangles drawn into one back buffer, held as one system (GDI) region, and the
// scissored clear of the OpenGL buffers inside them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "scene/screen_rect.h"

class DirtyRegion final : public RectCollector {
public:
    DirtyRegion() = default;
    ~DirtyRegion();
    DirtyRegion(const DirtyRegion&) = delete;
    DirtyRegion& operator=(const DirtyRegion&) = delete;

    // Union of rect into the region; a rectangle the system cannot make is lost.
    void addRect(const ScreenRect& rect) override;
    bool hasRects() const { return handle_ != nullptr; }
    void reset();
    // GetRegionData: with size 0 and no buffer, the number of bytes needed.
    uint32_t regionData(uint32_t size, RGNDATA* buffer) const;
    // The region's rectangles in the system's order. False (and nothing read) when the list
    // cannot be fetched, or the region is unset.
    bool fetchRects(std::vector<ScreenRect>& rects) const;
    // glClear(mask) inside each rectangle, one pixel wider and higher than its extent; over the
    // whole buffer when the region is unset or its list cannot be fetched. A colour clear
    // empties the region.
    // Requires the rendering context to be current.
    void clearBuffers(uint32_t mask);

    HRGN handle() const { return handle_; }

private:
    HRGN handle_ = nullptr;
};
