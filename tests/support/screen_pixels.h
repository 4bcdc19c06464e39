// What the screen shows, read back through GDI, for tests that check a full-screen saver draws.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct PixelCounts {
    size_t black = 0;
    size_t coloured = 0; // clearly saturated: an object's inner colour
    size_t total = 0;
};

// The screen inside `area`, as 32-bit BGRX pixels, rows top-down.
std::vector<uint32_t> captureScreen(const RECT& area);

PixelCounts countPixels(const std::vector<uint32_t>& pixels);

// The whole screen, as the system's device context clips it.
RECT screenClipBox();
