// An RGB picture held in memory, rows top-down, and its binary PPM (P6) file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RawImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // width * height * 3 bytes, the top row first

    bool empty() const { return rgb.empty(); }
};

bool writePpm(const std::string& path, const RawImage& image);
// Reads a P6 file with a maximum value of 255, as writePpm writes it; an empty image otherwise.
RawImage readPpm(const std::string& path);
