// Pixels read back to check what was drawn: OpenGL's back and depth buffers, the screen through
// GDI, and the counts that the checks look at.
#pragma once

#include <windows.h>

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// ---- OpenGL, from the current context ----------------------------------------------------

// RGB bytes of the back buffer inside the rectangle, rows bottom-up as OpenGL gives them.
std::vector<unsigned char> readBackRgb(int x, int y, int width, int height);

// Writes RGB bytes (rows bottom-up) into the back buffer from its bottom-left corner, as a
// driver's swap might leave them; every OpenGL state it touches is put back.
void writeBackRgb(int width, int height, const std::vector<unsigned char>& rgb);

// The depth buffer inside the rectangle, rows bottom-up.
std::vector<GLfloat> readDepth(int x, int y, int width, int height);

struct Pixel {
    unsigned char r, g, b;
    bool isBlack() const { return r == 0 && g == 0 && b == 0; }
};

inline Pixel pixelAt(const std::vector<unsigned char>& rgb, int width, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return Pixel{rgb[i], rgb[i + 1], rgb[i + 2]};
}

// ---- The screen --------------------------------------------------------------------------

// The screen inside `area`, as 32-bit BGRX pixels, rows top-down.
std::vector<uint32_t> captureScreen(const RECT& area);

// The whole screen, as the system's device context clips it.
RECT screenClipBox();

// ---- Counts ------------------------------------------------------------------------------

struct PixelCounts {
    size_t total = 0;
    size_t black = 0;    // every channel 0
    size_t lit = 0;      // the brightest channel clearly above black: a drawn surface
    size_t coloured = 0; // clearly saturated: an object's inner colour
};

// Of a screen capture.
PixelCounts countPixels(const std::vector<uint32_t>& bgrx);
// Of an OpenGL read-back.
PixelCounts countRgbPixels(const std::vector<unsigned char>& rgb);
