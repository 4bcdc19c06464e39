#include "scene/color.h"

#include <cmath>

namespace {
// Both divisions are exact to the last bit: 2.0943951023931953 and 4.1887902047863905.
constexpr double thirdTurn = fullTurn / 3;
constexpr double twoThirdsTurn = 2 * fullTurn / 3;

float channel(double angle) { return static_cast<float>((std::cos(angle) + 1.0) * 0.5); }
} // namespace

void colorFromHue(float hue, float rgb[3]) {
    const double h = hue;
    const float c[3] = {channel(h), channel(h + thirdTurn), channel(h + twoThirdsTurn)};
    int imax = 0;
    int imin = 0;
    for (int i = 1; i < 3; ++i) {
        if (c[i] > c[imax])
            imax = i;
        if (c[i] < c[imin])
            imin = i;
    }
    // The spread of three cosines a third of a turn apart is at least 0.75: never zero.
    for (int i = 0; i < 3; ++i)
        rgb[i] = (c[i] - c[imin]) / (c[imax] - c[imin]);
}
