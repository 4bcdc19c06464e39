/*
 * Converts between 0..100 slider positions and scene values, fills in default settings, and turns
 * stored settings into usable ones. Both slider directions share one base and one step per
 * quantity, so a position survives the round trip. Stored values are never corrected in place: the
 * limits are applied to the returned copy.
 */
#include "scene/scene_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double sliderBase = 0.1;
constexpr double sizeStep = 0.007;
constexpr double velocityStep = 0.039;
constexpr double roundingHalf = 0.5;
constexpr int sliderMax = 100;

// Position of a value on a 0..100 slider, truncated toward zero as the dialog expects.
// The clamp comes first so a stored NaN or huge value never converts out of int range.
int sliderFromValue(float value, double step) {
    // The half makes the later truncation round to nearest: size 0.45 gives 50.5, hence position
    // 50, even if the float lies slightly low.
    const double position = (static_cast<double>(value) - sliderBase) / step + roundingHalf;
    // Negated because comparisons with NaN are false, which sends NaN to 0 too.
    if (!(position >= 0.0))
        return 0;
    if (position >= sliderMax)
        return sliderMax;
    return static_cast<int>(position);
}

} // namespace

float defaultSize() {
    float size;
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy(&size, &scene_defaults::sizeBits, sizeof(size));
    return size;
}

void setDefaultSettings(SceneSettings& settings) {
    settings.count = scene_defaults::count;
    settings.shapeIndex = scene_defaults::shapeIndex;
    settings.mixed = mixedFlagFor(scene_defaults::shapeIndex);
    settings.cycleColors = scene_defaults::cycleColors;
    settings.concentric = scene_defaults::concentric;
    settings.size = defaultSize();
    settings.velocity = scene_defaults::velocity;
    settings.detail = scene_defaults::detail;
}

float sizeFromSlider(int position) { return static_cast<float>(position * sizeStep + sliderBase); }

float velocityFromSlider(int position) {
    return static_cast<float>(position * velocityStep + sliderBase);
}

int sliderFromSize(float size) { return sliderFromValue(size, sizeStep); }

int sliderFromVelocity(float velocity) { return sliderFromValue(velocity, velocityStep); }

uint8_t mixedFlagFor(int32_t shapeIndex) { return shapeIndex >= firstMixedShapeIndex ? 1 : 0; }

int shapeKindOf(const SceneSettings& settings, int p) {
    // Mixed scenes step through the kinds as p grows; otherwise p is ignored.
    if (settings.mixed) {
        // 64-bit sum: a stored index near the int limits must not overflow.
        const int64_t kind = (static_cast<int64_t>(p) + settings.shapeIndex) % shapeKindCount;
        // The remainder keeps the dividend's sign: a sum of -1 becomes the last kind.
        return static_cast<int>(kind < 0 ? kind + shapeKindCount : kind);
    }
    return std::clamp<int32_t>(settings.shapeIndex, 0, shapeKindCount - 1);
}

int tessellationDetail(int32_t detail) { return std::clamp(detail, minDetail, maxDetail); }

int drawnObjectCount(int32_t count) { return std::clamp<int32_t>(count, 0, maxDrawnObjects); }

// Only infinities and NaN are replaced; zero and negative sizes pass through.
float drawnSize(float size) { return std::isfinite(size) ? size : defaultSize(); }

float drawnVelocity(float velocity) {
    return std::isfinite(velocity) ? velocity : scene_defaults::velocity;
}
