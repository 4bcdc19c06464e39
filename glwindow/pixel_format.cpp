/*
 * Picks a window's pixel format by walking the device's formats in index order and keeping the
 * best one so far in the caller's request. The walk reaches the device only through two callbacks,
 * one describing a format and one counting its samples, so it also runs on plain lists. The entry
 * point for a real device binds both callbacks to a device context and falls back to
 * ChoosePixelFormat when the walk finds nothing.
 */
#include "glwindow/pixel_format.h"

#include <cstring>
#include <utility>

#include "glwindow/format_samples.h"

static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the descriptor is a 40-byte record");

namespace {

constexpr DWORD baseRequiredFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
// Not needed at first; the search demands each of these once a qualifying format has shown it.
constexpr DWORD wideningFlags = PFD_GENERIC_ACCELERATED | PFD_SWAP_EXCHANGE;
constexpr BYTE minColorBits = 15;
constexpr BYTE minDepthBits = 16;
constexpr UINT descriptorBytes = sizeof(PIXELFORMATDESCRIPTOR);
// Distinct from 0, which is a real answer meaning no multisampling.
constexpr int samplesNotAsked = -1;

bool qualifies(const PIXELFORMATDESCRIPTOR& candidate, DWORD required) {
    if (candidate.iPixelType != PFD_TYPE_RGBA)
        return false;
    if ((candidate.dwFlags & required) != required)
        return false;
    if (candidate.cColorBits < minColorBits)
        return false;
    return candidate.cDepthBits >= minDepthBits;
}

// A candidate replaces the best only when none of its buffer sizes is larger.
bool largerInAnySize(const PIXELFORMATDESCRIPTOR& candidate, const PIXELFORMATDESCRIPTOR& best) {
    // One larger size is enough to lose, whatever the others are: 16 colour and 24 depth bits do
    // not replace 32 and 16.
    return candidate.cColorBits > best.cColorBits || candidate.cAlphaBits > best.cAlphaBits ||
           candidate.cDepthBits > best.cDepthBits || candidate.cAccumBits > best.cAccumBits ||
           candidate.cAccumAlphaBits > best.cAccumAlphaBits ||
           candidate.cStencilBits > best.cStencilBits;
}

} // namespace

int searchPixelFormat(const DescribeFormat& describe, const SampleCount& samples,
                      PIXELFORMATDESCRIPTOR& request) {
    // The starting 1 only lets the first describe call happen; each call then supplies the real
    // count.
    int count = 1;
    int index = 0;
    int best = 0;
    int bestSamples = samplesNotAsked;
    DWORD required = baseRequiredFlags;
    while (count != 0) {
        ++index;
        if (index > count)
            break;
        PIXELFORMATDESCRIPTOR candidate = {};
        count = describe(index, candidate);
        if (count == 0)
            break;
        if (!qualifies(candidate, required))
            continue;
        // This runs before the size comparison, so even a candidate that then loses raises the
        // bar: after one with PFD_SWAP_EXCHANGE, later formats without it no longer qualify. The
        // best already held stays until a later format replaces it.
        required |= candidate.dwFlags & wideningFlags;
        // Samples are asked only where the sizes leave a tie to break, the best's only when the
        // candidate has some: asking costs the driver a context of its own.
        int candidateSamples = samplesNotAsked;
        // Until a first format is kept, request still holds the caller's wishes, which must not be
        // compared as if they were a format.
        if (best != 0) {
            if (largerInAnySize(candidate, request))
                continue;
            candidateSamples = samples(index);
            if (candidateSamples > 0) {
                if (bestSamples == samplesNotAsked)
                    bestSamples = samples(best);
                // Equal counts replace the best, so among full ties the later index wins. With a
                // best of 0 samples, a candidate with 4 loses.
                if (candidateSamples > bestSamples)
                    continue;
            }
        }
        best = index;
        // Carries the known count along, or the not-asked mark for the first format kept, so the
        // best is asked about at most once.
        bestSamples = candidateSamples;
        std::memcpy(&request, &candidate, sizeof request);
    }
    return best;
}

DescribeFormat describeFormatsOf(HDC deviceContext) {
    // Only the handle is captured, so the device context must outlive the returned function.
    return [deviceContext](int index, PIXELFORMATDESCRIPTOR& descriptor) {
        return DescribePixelFormat(deviceContext, index, descriptorBytes, &descriptor);
    };
}

SampleCount sampleCountsFrom(std::vector<int> counts) {
    return [counts = std::move(counts)](int index) {
        // The lower bound is tested before the cast, since a negative index would turn into a huge
        // size. Index 1 reads element 0.
        const bool listed = index >= 1 && static_cast<size_t>(index) <= counts.size();
        return listed ? counts[static_cast<size_t>(index) - 1] : 0;
    };
}

PIXELFORMATDESCRIPTOR windowFormatRequest() {
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof(request);
    request.nVersion = 1;
    request.dwFlags =
        PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_GENERIC_ACCELERATED;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = 24;
    request.cDepthBits = 16;
    request.iLayerType = PFD_MAIN_PLANE;
    return request;
}

int chooseWindowFormat(HDC deviceContext, PIXELFORMATDESCRIPTOR& request) {
    const int chosen = searchPixelFormat(describeFormatsOf(deviceContext),
                                         formatSamplesOf(deviceContext), request);
    // On 0 the search has left request untouched, so the system chooses from the original wishes.
    return chosen != 0 ? chosen : ChoosePixelFormat(deviceContext, &request);
}
