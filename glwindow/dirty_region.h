// The screen rectangles drawn into one back buffer, held as one system (GDI) region, and the
// scissored clear of the OpenGL buffers inside them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "scene/screen_rect.h"

// When clearing rectangles one by one costs more than one clear of the whole buffer: a scissored
// clear costs per pixel and per rectangle, a whole clear far less per pixel.
struct WholeClearRule {
    double areaShare;   // the rectangles' total area, as a share of the buffer's, above which
    uint32_t rectCount; // or more rectangles than this
};
// Measured with the renderer of the benchmark (scripts/bench.sh); see
// docs/benchmark-dirty-rects.md.
constexpr WholeClearRule measuredWholeClearRule = {0.15, 8};
// Rectangles whatever they cover: for comparing pictures and costs with the rule's.
constexpr WholeClearRule neverWholeClear = {1e300, 0xFFFFFFFFu};

// The pixels of the rectangles that lie inside a width x height buffer (a rectangle may reach
// beyond it), summed.
double areaInsideBuffer(const std::vector<ScreenRect>& rects, int32_t width, int32_t height);
// Whether the rule prefers one whole clear of a width x height buffer to clearing the rectangles.
bool wholeClearIsCheaper(const std::vector<ScreenRect>& rects, int32_t width, int32_t height,
                         const WholeClearRule& rule);

// glClear(mask) inside each of rects, one pixel wider and higher than its extent, or over the
// whole buffer when whole. Requires the rendering context to be current.
void clearRectsOrWhole(const std::vector<ScreenRect>& rects, bool whole, uint32_t mask);

// A system region owned: deleted when its owner goes or takes another, so that no path can
// forget it and no frame can leave one behind.
class OwnedRegion {
public:
    OwnedRegion() = default;
    explicit OwnedRegion(HRGN handle) : handle_(handle) {}
    ~OwnedRegion() { reset(); }
    OwnedRegion(OwnedRegion&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    OwnedRegion& operator=(OwnedRegion&& other) noexcept;
    OwnedRegion(const OwnedRegion&) = delete;
    OwnedRegion& operator=(const OwnedRegion&) = delete;

    HRGN get() const { return handle_; }
    void reset();

private:
    HRGN handle_ = nullptr;
};

class DirtyRegion final : public RectCollector {
public:
    // Union of rect into the region; a rectangle the system cannot make is lost.
    void addRect(const ScreenRect& rect) override;
    bool hasRects() const { return region_.get() != nullptr; }
    void reset() { region_.reset(); }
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

    HRGN handle() const { return region_.get(); }

private:
    OwnedRegion region_;
};
