// The pixel-format search: among the formats a device offers, the best one for a
// double-buffered RGBA OpenGL window, by a fixed rule that prefers smaller formats,
// generic acceleration and buffer exchange.
#pragma once

#include <windows.h>

#include <functional>

// "Describe format i": fills the descriptor and returns the number of formats the device
// offers, or 0 on failure (then the descriptor is not looked at).
using DescribeFormat = std::function<int(int index, PIXELFORMATDESCRIPTOR& descriptor)>;

// Walks formats 1, 2, ... as long as describe reports them. Returns the chosen index and
// leaves its descriptor in request, or 0 with request unchanged when none qualifies.
int searchPixelFormat(const DescribeFormat& describe, PIXELFORMATDESCRIPTOR& request);

// The real source: DescribePixelFormat on a device context.
DescribeFormat describeFormatsOf(HDC deviceContext);
