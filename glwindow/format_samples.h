// The multisample count of each pixel format, as the driver tells it. A PIXELFORMATDESCRIPTOR
// cannot describe multisampling, so formats that differ only in it look alike to the search;
// the driver's WGL_ARB_pixel_format extension tells them apart.
#pragma once

#include <windows.h>

#include <vector>

// Samples of formats 1, 2, ... of the device (0 for a format without sample buffers), read
// through a short-lived context on a hidden window of its own, since a window's pixel format can
// be set only once. Empty when the driver does not offer the extension or the context cannot be
// made.
std::vector<int> queryFormatSamples(HDC deviceContext);
