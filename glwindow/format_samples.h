// The multisample count of each pixel format, as the driver tells it. A PIXELFORMATDESCRIPTOR
// cannot describe multisampling, so formats that differ only in it look alike to the search;
// the driver's WGL_ARB_pixel_format extension tells them apart.
#pragma once

#include <windows.h>

#include "glwindow/pixel_format.h"

// The samples of the device's formats (0 for a format without sample buffers), asked of the
// driver one format at a time. Asking needs a current context, which a window of the device
// cannot lend (its pixel format can be set only once): the first question makes a short-lived
// context on a hidden window of its own, which lives as long as the source. 0 for every format
// when the driver does not offer the extension or that context cannot be made.
SampleCount formatSamplesOf(HDC deviceContext);
