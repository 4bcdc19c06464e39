// The pixel-format search: among the formats a device offers, the best one for a
// double-buffered RGBA OpenGL window, by a fixed rule that prefers smaller formats,
// generic acceleration and buffer exchange.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

// "Describe format i": fills the descriptor and returns the number of formats the device
// offers, or 0 on failure (then the descriptor is not looked at).
using DescribeFormat = std::function<int(int index, PIXELFORMATDESCRIPTOR& descriptor)>;

// "How many multisample samples has format i": 0 for a format without sample buffers, or when
// the driver cannot tell.
using SampleCount = std::function<int(int index)>;

// Walks formats 1, 2, ... as long as describe reports them. Returns the chosen index and
// leaves its descriptor in request, or 0 with request unchanged when none qualifies. A format
// with more samples than the best loses as one with a larger size does, so a format without
// multisampling is kept when one ties with it: the descriptor cannot show samples, and a
// multisampled format costs several times the drawing time for pictures that need none.
// samples is asked only for qualifying formats that would otherwise replace the best, and for
// the best only when such a candidate has samples.
int searchPixelFormat(const DescribeFormat& describe, const SampleCount& samples,
                      PIXELFORMATDESCRIPTOR& request);

// The counts of formats 1, 2, ... from a list; 0 past its end.
SampleCount sampleCountsFrom(std::vector<int> counts);

// The real source: DescribePixelFormat on a device context.
DescribeFormat describeFormatsOf(HDC deviceContext);

// What every window of this program asks for: a double-buffered RGBA window format with 24
// colour and 16 depth bits; every other count, shift and mask 0.
PIXELFORMATDESCRIPTOR windowFormatRequest();

// The saver's choice on a real device: the search over the device's formats and their sample
// counts, or the system's own choice where no format qualifies. The search leaves the chosen
// descriptor in request. A count is asked of the driver only where a tie needs it.
int chooseWindowFormat(HDC deviceContext, PIXELFORMATDESCRIPTOR& request);
