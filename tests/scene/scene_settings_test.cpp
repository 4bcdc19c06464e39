// The stored settings record, the setters and the slider mappings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "scene/scene_settings.h"
#include "scene/sphere_scene.h"

namespace {

// The expected bytes of an untouched scene's record, and the starting point for the stored-record
// test below.
const unsigned char kDefaultRecord[24] = {0x03, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00,
                                          0x01, 0x01, 0x00, 0x00, 0x3E, 0xDB, 0xB3, 0x3E,
                                          0x00, 0x00, 0xC0, 0x3F, 0x03, 0x00, 0x00, 0x00};

// Copying the bits lets a test demand the exact float, and avoids the undefined behaviour of
// reading it through an integer pointer.
uint32_t bitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The copy takes sizeof s bytes, so SceneSettings must not grow beyond the 24 bytes of the array.
SceneSettings recordFromBytes(const unsigned char (&bytes)[24]) {
    SceneSettings s;
    std::memcpy(&s, bytes, sizeof s);
    return s;
}

TEST(SceneSettings, DefaultSceneStoresExactlyTheDefaultRecord) {
    SphereScene scene;
    ASSERT_EQ(SphereScene::settingsRecordSize(), 24u);
    EXPECT_EQ(0, std::memcmp(&scene.settingsRecord(), kDefaultRecord, 24));
    EXPECT_FALSE(scene.rebuildPending());
    // The default size is the value of the slider position that the default velocity shows.
    EXPECT_EQ(bitsOf(defaultSize()), 0x3EB3DB3Eu);
    // The slider position is not rounded here: 1.4 / 0.039 is about 35.897, which gives a size of
    // about 0.35128, not the 0.352 of position 36.
    EXPECT_EQ(defaultSize(), static_cast<float>(0.1 + 0.007 * (1.5 - 0.1) / 0.039));
}

TEST(SceneSettings, ConstructionFromARecordCopiesItAsItIs) {
    unsigned char bytes[24];
    // The bytes run from 0xA0 to 0xB7, all different and all with the top bit set, so a field that
    // is skipped, swapped or clamped on the way in would show.
    for (int i = 0; i < 24; ++i)
        bytes[i] = static_cast<unsigned char>(0xA0 + i);
    SceneSettings stored;
    std::memcpy(&stored, bytes, 24);
    SphereScene scene(&stored);
    EXPECT_EQ(0, std::memcmp(&scene.settingsRecord(), bytes, 24));
}

TEST(SceneSettings, SettersChangeOnlyTheirFieldAndShapeIndexDerivesMixed) {
    struct Case {
        int32_t index;
        uint8_t mixed;
    };
    // Indices 5 and 6 sit on either side of the switch to mixed. Each case gets a new scene, so no
    // earlier index can leave its flag behind.
    for (const Case c : {Case{0, 0}, Case{5, 0}, Case{6, 1}, Case{11, 1}}) {
        SphereScene scene;
        scene.setShapeIndex(c.index);
        EXPECT_EQ(scene.settingsRecord().shapeIndex, c.index);
        EXPECT_EQ(scene.settingsRecord().mixed, c.mixed) << c.index;
    }

    SphereScene scene;
    scene.setCount(7);
    scene.setCycleColors(0);
    scene.setConcentric(1);
    scene.setSize(0.5f);
    scene.setVelocity(2.0f);
    const SceneSettings& s = scene.settingsRecord();
    EXPECT_EQ(s.count, 7);
    EXPECT_EQ(s.cycleColors, 0);
    EXPECT_EQ(s.concentric, 1);
    EXPECT_EQ(s.size, 0.5f);
    EXPECT_EQ(s.velocity, 2.0f);
    // The last three fields were not set above and must still hold their defaults.
    EXPECT_EQ(s.shapeIndex, 11);
    EXPECT_EQ(s.detail, 3);
    EXPECT_EQ(s.reserved, 0);
    // None of the five setters called on this scene may ask for a rebuild.
    EXPECT_FALSE(scene.rebuildPending());
}

TEST(SceneSettings, RebuildFlagIsSetByAChangeAndNeverWithdrawn) {
    SphereScene scene;
    scene.setDetail(3);
    EXPECT_FALSE(scene.rebuildPending()) << "same detail";
    scene.setDetail(5);
    EXPECT_TRUE(scene.rebuildPending());
    EXPECT_EQ(scene.settingsRecord().detail, 5);
    scene.setDetail(5); // the value it already holds while the rebuild is pending
    EXPECT_TRUE(scene.rebuildPending());
    scene.setDetail(3); // back to the detail the lists were built with: still a change
    EXPECT_TRUE(scene.rebuildPending());

    SphereScene stored;
    stored.setDetail(4);
    // A copy, so that the scene is not handed a reference into its own record.
    SceneSettings same = stored.settingsRecord();
    // Setting the flag to the result of comparing old and new detail would clear it here; a change
    // may only raise it.
    stored.applyStoredSettings(same); // equal detail while a rebuild is pending
    EXPECT_TRUE(stored.rebuildPending());
}

TEST(SceneSettings, StoredRecordIsTakenAsStored) {
    SceneSettings record = recordFromBytes(kDefaultRecord);
    record.shapeIndex = 2;
    record.mixed = 1; // disagrees with the index: kept as stored
    // A nonzero value shows that the reserved byte is carried over too, not reset.
    record.reserved = 0x5A;

    SphereScene same;
    same.applyStoredSettings(record);
    EXPECT_EQ(0, std::memcmp(&same.settingsRecord(), &record, 24));
    EXPECT_FALSE(same.rebuildPending()) << "detail unchanged";

    record.detail = 1;
    // A new scene is needed, with no rebuild pending and the default detail 3, so that only the
    // stored detail 1 can raise the flag.
    SphereScene other;
    other.applyStoredSettings(record);
    EXPECT_TRUE(other.rebuildPending());
    EXPECT_EQ(0, std::memcmp(&other.settingsRecord(), &record, 24));
}

TEST(SliderMappings, EveryPositionRoundTrips) {
    for (int pos = 0; pos <= 100; ++pos) {
        EXPECT_EQ(sliderFromSize(sizeFromSlider(pos)), pos);
        EXPECT_EQ(sliderFromVelocity(velocityFromSlider(pos)), pos);
        // The sum is formed in double and narrowed to float once. Exact equality holds the mapping
        // to that, since arithmetic in float could round differently.
        EXPECT_EQ(sizeFromSlider(pos), static_cast<float>(pos * 0.007 + 0.1));
        EXPECT_EQ(velocityFromSlider(pos), static_cast<float>(pos * 0.039 + 0.1));
    }
}

TEST(SliderMappings, EndValuesAndDefaults) {
    EXPECT_EQ(sizeFromSlider(0), 0.1f);
    EXPECT_EQ(velocityFromSlider(0), 0.1f);
    EXPECT_EQ(sizeFromSlider(100), 0.8f);
    EXPECT_EQ(bitsOf(velocityFromSlider(100)), bitsOf(4.0f));
    // Both defaults lie at about 35.897 and round to 36, but position 36 maps back to 0.352 and
    // 1.504. Reading a default into a slider and back therefore changes it slightly.
    EXPECT_EQ(sliderFromSize(defaultSize()), 36);
    EXPECT_EQ(sliderFromVelocity(1.5f), 36);
    EXPECT_EQ(sizeFromSlider(36), 0.352f);
    EXPECT_EQ(velocityFromSlider(36), 1.504f);
}

// A stored value between two positions goes to the nearer one: just short of half way it stays,
// just past half way it moves up, for both sliders and along their whole range.
TEST(SliderMappings, ValuesBetweenPositionsRoundToTheNearer) {
    struct Mapping {
        const char* name;
        int (*sliderFrom)(float);
        double step;
    };
    const Mapping mappings[] = {{"size", sliderFromSize, 0.007},
                                {"velocity", sliderFromVelocity, 0.039}};
    struct Case {
        int below;
        double fraction; // of a step past the position below
        int position;
    };
    // No case uses exactly 0.5, because narrowing to float could push the value to either side. At
    // 57 the margin is 0.001 of a step, or 0.000007 in size, still well above the spacing of
    // floats near 0.5.
    const Case cases[] = {{0, 0.3, 0},     {0, 0.495, 0},   {0, 0.505, 1},   {0, 0.7, 1},
                          {36, 0.49, 36},  {36, 0.51, 37},  {57, 0.499, 57}, {57, 0.501, 58},
                          {99, 0.495, 99}, {99, 0.505, 100}};
    for (const Mapping& m : mappings) {
        for (const Case& c : cases) {
            // For size, 36 + 0.51 steps gives 0.1 + 36.51 * 0.007 = 0.35557, which must go to
            // position 37.
            const float value = static_cast<float>(0.1 + (c.below + c.fraction) * m.step);
            EXPECT_EQ(m.sliderFrom(value), c.position)
                << m.name << " " << c.below << " + " << c.fraction << " of a step";
        }
    }
}

// Converting a NaN or an out-of-range float to int is undefined in C++, so the limits have to
// apply before the conversion. NaN also fails every ordered comparison and needs a defined result
// of its own, 0. In range terms, 0.9f lies at about position 114 and ends at 100.
TEST(SliderMappings, AnyStoredValueGivesAPositionInRange) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value;
        int position;
    };
    for (const Case c : {Case{nan, 0}, Case{-inf, 0}, Case{inf, 100}, Case{-5.0f, 0},
                         Case{1e30f, 100}, Case{0.0f, 0}, Case{0.9f, 100}}) {
        EXPECT_EQ(sliderFromSize(c.value), c.position) << c.value;
    }
    EXPECT_EQ(sliderFromVelocity(nan), 0);
    EXPECT_EQ(sliderFromVelocity(1e30f), 100);
    EXPECT_EQ(sliderFromVelocity(-1e30f), 0);
}

} // namespace

namespace {

TEST(StoredRecordGuards, ObjectCountsAboveTwentyDrawUpToTheBound) {
    struct Case {
        int32_t count;
        int drawn;
    };
    // The extremes of int32_t stand for a damaged record: a negative count draws nothing, and a
    // huge one stops at maxDrawnObjects.
    const int32_t big = std::numeric_limits<int32_t>::max();
    const int32_t small = std::numeric_limits<int32_t>::min();
    for (const Case c : {Case{small, 0}, Case{-5, 0}, Case{0, 0}, Case{1, 1}, Case{20, 20},
                         Case{50, 50}, Case{maxDrawnObjects, maxDrawnObjects},
                         Case{maxDrawnObjects + 1, maxDrawnObjects}, Case{big, maxDrawnObjects}})
        EXPECT_EQ(drawnObjectCount(c.count), c.drawn) << c.count;
    EXPECT_GE(maxDrawnObjects, 20);
}

TEST(StoredRecordGuards, ShapeKindAndDetailStayInsideTheirRanges) {
    SceneSettings s = {};
    struct Case {
        int32_t shapeIndex;
        uint8_t mixed;
        int p, kind;
    };
    const int32_t big = std::numeric_limits<int32_t>::max();
    const int32_t small = std::numeric_limits<int32_t>::min();
    // With mixed 0 the index is clamped to 0..5 and p has no effect. With mixed 1 the kind is p +
    // index modulo 6, brought into 0..5: index -7 with p 0 gives 5, where the % operator alone
    // would give -1. For the largest index and p 1 the sum is 2147483648, which no longer fits in
    // int32_t, and the kind is 2.
    const Case cases[] = {
        {-1, 0, 0, 0},  {6, 0, 3, 5},     {big, 0, 0, 5}, {small, 0, 0, 0}, // clamped
        {-7, 1, 0, 5},  {-1, 1, 2, 1},    {6, 1, 7, 1},   {11, 1, 2, 1}, // wrapped, never negative
        {big, 1, 1, 2}, {small, 1, 0, 4},                                // no overflow of p + index
    };
    for (const Case& c : cases) {
        s.shapeIndex = c.shapeIndex;
        s.mixed = c.mixed;
        EXPECT_EQ(shapeKindOf(s, c.p), c.kind) << c.shapeIndex << " " << int(c.mixed) << " " << c.p;
    }
    // Detail is clamped to 1..5, so 0 becomes 1 and 6 becomes 5.
    for (int32_t d : {small, -1, 0, 1, 3, 5, 6, big})
        EXPECT_EQ(tessellationDetail(d), d < 1 ? 1 : (d > 5 ? 5 : d)) << d;
}

} // namespace
