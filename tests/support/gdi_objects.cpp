#include "tests/support/gdi_objects.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// More than a frame's objects, so that the batch reaches past every entry freed meanwhile.
constexpr int batch = 256;

} // namespace

size_t gdiTableReach() {
    std::vector<HRGN> probes;
    size_t reach = 0;
    for (int i = 0; i < batch; ++i) {
        probes.push_back(CreateRectRgn(0, 0, 1, 1));
        reach = std::max(reach,
                         static_cast<size_t>(reinterpret_cast<uintptr_t>(probes.back()) & 0xFFFF));
    }
    for (auto it = probes.rbegin(); it != probes.rend(); ++it)
        DeleteObject(*it);
    return reach;
}
