#include "glwindow/dirty_region.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

// A ScreenRect goes to and comes from the system's region functions byte for byte as a RECT.
static_assert(sizeof(ScreenRect) == sizeof(RECT), "ScreenRect has the RECT layout");
static_assert(std::is_trivially_copyable<ScreenRect>::value, "ScreenRect copies as bytes");
static_assert(offsetof(ScreenRect, left) == offsetof(RECT, left) &&
                  offsetof(ScreenRect, top) == offsetof(RECT, top) &&
                  offsetof(ScreenRect, right) == offsetof(RECT, right) &&
                  offsetof(ScreenRect, bottom) == offsetof(RECT, bottom),
              "ScreenRect has the RECT layout");

namespace {

// The rectangle list of a set region, fetched with GetRegionData; false (and nothing read) when
// it cannot be.
bool fetchRegionRects(const DirtyRegion& region, std::vector<ScreenRect>& rects) {
    const uint32_t size = region.regionData(0, nullptr);
    if (size < sizeof(RGNDATAHEADER))
        return false;
    // Whole DWORDs keep the header and the RECTs after it aligned.
    std::vector<DWORD> words((size + sizeof(DWORD) - 1) / sizeof(DWORD));
    RGNDATA* data = reinterpret_cast<RGNDATA*>(words.data());
    if (region.regionData(size, data) != size)
        return false;
    // A count that the fetched bytes cannot hold is never read.
    const uint32_t room = (size - sizeof(RGNDATAHEADER)) / sizeof(RECT);
    if (data->rdh.nCount > room)
        return false;
    rects.resize(data->rdh.nCount);
    if (!rects.empty())
        std::memcpy(rects.data(), data->Buffer, rects.size() * sizeof(RECT));
    return true;
}

// Pixels from low to high, both ends included, as a scissor extent that cannot overflow.
GLsizei inclusiveExtent(int32_t low, int32_t high) {
    const int64_t extent = static_cast<int64_t>(high) - low + 1;
    if (extent < 0)
        return 0;
    constexpr int64_t largest = std::numeric_limits<GLsizei>::max();
    return static_cast<GLsizei>(extent > largest ? largest : extent);
}

} // namespace

double areaInsideBuffer(const std::vector<ScreenRect>& rects, int32_t width, int32_t height) {
    double area = 0.0;
    for (const ScreenRect& r : rects)
        area += static_cast<double>(
                    inclusiveExtent(std::max(r.left, 0), std::min(r.right, width - 1))) *
                inclusiveExtent(std::max(r.top, 0), std::min(r.bottom, height - 1));
    return area;
}

bool wholeClearIsCheaper(const std::vector<ScreenRect>& rects, int32_t width, int32_t height,
                         const WholeClearRule& rule) {
    if (rects.size() > rule.rectCount)
        return true;
    // Only the part inside the buffer is cleared.
    return areaInsideBuffer(rects, width, height) >
           rule.areaShare * static_cast<double>(width) * height;
}

OwnedRegion& OwnedRegion::operator=(OwnedRegion&& other) noexcept {
    if (this != &other) {
        reset();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

void OwnedRegion::reset() {
    if (handle_ != nullptr)
        DeleteObject(handle_);
    handle_ = nullptr;
}

void DirtyRegion::addRect(const ScreenRect& rect) {
    RECT systemRect;
    std::memcpy(&systemRect, &rect, sizeof(systemRect));
    OwnedRegion added(CreateRectRgnIndirect(&systemRect));
    if (added.get() == nullptr)
        return;
    if (region_.get() == nullptr)
        region_ = std::move(added);
    else
        CombineRgn(region_.get(), region_.get(), added.get(), RGN_OR);
}

uint32_t DirtyRegion::regionData(uint32_t size, RGNDATA* buffer) const {
    return GetRegionData(region_.get(), size, buffer);
}

bool DirtyRegion::fetchRects(std::vector<ScreenRect>& rects) const {
    rects.clear();
    if (!hasRects())
        return false;
    try {
        if (fetchRegionRects(*this, rects))
            return true;
    } catch (const std::bad_alloc&) {
        // nothing throws out of the frame
    }
    rects.clear();
    return false;
}

void clearRectsOrWhole(const std::vector<ScreenRect>& rects, bool whole, uint32_t mask) {
    if (whole) {
        glClear(mask);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    for (const ScreenRect& r : rects) {
        glScissor(r.left, r.top, inclusiveExtent(r.left, r.right),
                  inclusiveExtent(r.top, r.bottom));
        glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
}

void DirtyRegion::clearBuffers(uint32_t mask) {
    // Unset, or a list that cannot be read: a full clear is always a correct picture.
    std::vector<ScreenRect> rects;
    const bool listed = fetchRects(rects);
    clearRectsOrWhole(rects, !listed, mask);
    if (mask & GL_COLOR_BUFFER_BIT)
        reset();
}
