// The user's scene choices: one 24-byte record, stored byte for byte as the registry value
// "params", plus the slider mappings the configuration dialog uses for size and velocity.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct SceneSettings {
    int32_t count;       // objects drawn; the dialog offers 1..20
    int32_t shapeIndex;  // 0..5 one shape for all, 6..11 the "Mixed" sequences
    uint8_t mixed;       // 1 when shapeIndex >= 6: each object takes its own shape
    uint8_t cycleColors; // 0 or 1
    uint8_t concentric;  // 0 or 1: one shared orbit, objects nested
    uint8_t reserved;    // never interpreted, carried as stored
    float size;          // object radius in unit-sphere units, 0.1..0.8
    float velocity;      // factor on elapsed seconds for all motion, 0.1..4.0
    int32_t detail;      // tessellation level 1..5
};
#pragma pack(pop)

static_assert(sizeof(SceneSettings) == 24, "the stored record is 24 bytes");
static_assert(offsetof(SceneSettings, count) == 0, "stored layout");
static_assert(offsetof(SceneSettings, shapeIndex) == 4, "stored layout");
static_assert(offsetof(SceneSettings, mixed) == 8, "stored layout");
static_assert(offsetof(SceneSettings, cycleColors) == 9, "stored layout");
static_assert(offsetof(SceneSettings, concentric) == 10, "stored layout");
static_assert(offsetof(SceneSettings, reserved) == 11, "stored layout");
static_assert(offsetof(SceneSettings, size) == 12, "stored layout");
static_assert(offsetof(SceneSettings, velocity) == 16, "stored layout");
static_assert(offsetof(SceneSettings, detail) == 20, "stored layout");

namespace scene_defaults {
constexpr int32_t count = 3;
constexpr int32_t shapeIndex = 11; // "- Mixed 6 -"
constexpr uint8_t cycleColors = 1;
constexpr uint8_t concentric = 0;
constexpr uint32_t sizeBits =
    0x3EB3DB3E; // nearest single to sizeFromSlider's value at velocity 1.5
constexpr float velocity = 1.5f;
constexpr int32_t detail = 3;
} // namespace scene_defaults

constexpr int32_t firstMixedShapeIndex = 6;
// The record's `mixed` byte for a shape index: 1 for the "Mixed" choices, which give consecutive
// objects consecutive shapes.
uint8_t mixedFlagFor(int32_t shapeIndex);
constexpr int32_t shapeKindCount = 6;
constexpr int32_t minDetail = 1;
constexpr int32_t maxDetail = 5;

// The default record with every field set one by one; the reserved byte is left to the caller.
void setDefaultSettings(SceneSettings& settings);
float defaultSize();

// Slider positions 0..100 and the values they stand for.
float sizeFromSlider(int position);
float velocityFromSlider(int position);
// Results are kept inside 0..100 so that no value, however stored, converts out of range.
int sliderFromSize(float size);
int sliderFromVelocity(float velocity);

// Guards between a stored record, which is applied without checks, and the renderer.
// The stored bytes stay as they are; these give what the renderer may safely use.

// The shape kind 0..5 of object p. A mixed record takes (p + shapeIndex) mod 6 as a
// non-negative remainder, so a negative index still names a kind; an unmixed index
// outside 0..5 is clamped to the nearest kind.
int shapeKindOf(const SceneSettings& settings, int p);
// Detail clamped to 1..5, the range the tessellators are built for.
int tessellationDetail(int32_t detail);
// The number of objects a frame draws: 0 for a count of 0 or less, at most maxDrawnObjects.
int drawnObjectCount(int32_t count);
// Input is read between frames: at this many objects of the largest shape at the highest detail
// a frame still takes only about 0.15 s even on a software renderer (1280x1024, llvmpipe).
constexpr int maxDrawnObjects = 100;
// A non-finite size or velocity (only a hand-edited record can hold one) gives the default.
float drawnSize(float size);
float drawnVelocity(float velocity);
