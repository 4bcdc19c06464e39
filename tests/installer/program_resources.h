// What a Windows program carries besides its code, read from its file: the manifest, the
// version texts and the first icon.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProgramResources {
    std::string manifest;
    std::string productName, companyName, productVersion;
    std::vector<uint32_t> iconPixels; // the first icon at the system's large size
};

ProgramResources resourcesOf(const std::string& path);

// The pixels of the file's first icon at the system's large size, 32-bit BGRA rows top-down;
// empty if it has none.
std::vector<uint32_t> firstIconPixels(const std::string& path);
