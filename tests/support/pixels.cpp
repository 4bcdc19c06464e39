#include "tests/support/pixels.h"

#include <algorithm>

namespace {

constexpr int minLit = 24;        // darker is the dim edge of a shade, not a surface
constexpr int minSaturation = 60; // brightest minus darkest channel

void count(PixelCounts& counts, int r, int g, int b) {
    const int high = std::max(r, std::max(g, b));
    const int low = std::min(r, std::min(g, b));
    // The classes overlap and can leave a pixel out: (10, 10, 10) is neither black nor lit, while
    // (200, 130, 130) is lit and, with a spread of 70, coloured.
    ++counts.total;
    counts.black += high == 0 ? 1 : 0;
    counts.lit += high >= minLit ? 1 : 0;
    counts.coloured += high - low >= minSaturation ? 1 : 0;
}

} // namespace

std::vector<unsigned char> readBackRgb(int x, int y, int width, int height) {
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    glFinish();
    // Packs rows without padding: a row 5 pixels wide takes 15 bytes, which the default alignment
    // of 4 would stretch to 16, past the vector's size.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

void writeBackRgb(int width, int height, const std::vector<unsigned char>& rgb) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_2D);
    glDrawBuffer(GL_BACK);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(0, 0);
    glDrawPixels(width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib(); // the matrix mode too
}

std::vector<GLfloat> readDepth(int x, int y, int width, int height) {
    // Depths read back lie from 0 to 1, so a -1 left over marks a value that was not written.
    std::vector<GLfloat> depth(static_cast<size_t>(width) * height, -1.0f);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    return depth;
}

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
            // GDI may batch its calls, so the copy must be finished before the bits are read
            // directly.
            GdiFlush();
            const auto* first = static_cast<const uint32_t*>(bits);
            pixels.assign(first, first + static_cast<size_t>(width) * height);
        }
        // A bitmap must be out of the device context before it is deleted.
        SelectObject(memory, previous);
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

RECT screenClipBox() {
    RECT box = {};
    HDC screen = GetDC(nullptr);
    GetClipBox(screen, &box);
    ReleaseDC(nullptr, screen);
    return box;
}

PixelCounts countPixels(const std::vector<uint32_t>& bgrx) {
    PixelCounts counts;
    for (uint32_t p : bgrx)
        count(counts, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    return counts;
}

PixelCounts countRgbPixels(const std::vector<unsigned char>& rgb) {
    PixelCounts counts;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        count(counts, rgb[i], rgb[i + 1], rgb[i + 2]);
    return counts;
}
