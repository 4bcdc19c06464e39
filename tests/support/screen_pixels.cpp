/*
 * Copies a part of the screen into memory through a GDI bitmap and sorts its pixels into black,
 * coloured and the rest. An empty vector from captureScreen means an empty area or a failed copy.
 */
#include "tests/support/screen_pixels.h"

#include <algorithm>

std::vector<uint32_t> captureScreen(const RECT& area) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    std::vector<uint32_t> pixels;
    if (width <= 0 || height <= 0)
        return pixels;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY)) {
            // GDI may still hold the blit in its batch; it must be carried out before the bits are
            // read directly.
            GdiFlush();
            // Rows of 32-bit pixels need no padding, so the whole image is one run of width *
            // height values.
            const auto* first = static_cast<const uint32_t*>(bits);
            pixels.assign(first, first + static_cast<size_t>(width) * height);
        }
        // A bitmap cannot be deleted while it is selected into a device context.
        SelectObject(memory, previous);
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

PixelCounts countPixels(const std::vector<uint32_t>& pixels) {
    constexpr int kMinSaturation = 60;
    PixelCounts counts;
    counts.total = pixels.size();
    for (uint32_t p : pixels) {
        const int b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
        const int high = std::max(r, std::max(g, b));
        const int low = std::min(r, std::min(g, b));
        // White has a spread of 0 and counts only in total; (200, 140, 140) has a spread of 60 and
        // is just coloured.
        if (high == 0)
            ++counts.black;
        else if (high - low >= kMinSaturation)
            ++counts.coloured;
    }
    return counts;
}

RECT screenClipBox() {
    RECT box = {};
    HDC screen = GetDC(nullptr);
    GetClipBox(screen, &box);
    ReleaseDC(nullptr, screen);
    return box;
}
