#include "tools/gallery/gallery_pictures.h"

#include "scene/tessellation.h"

namespace {

constexpr int stillWidth = 480, stillHeight = 360;
// As wide as the screens of today: the objects swing further across than up and down.
constexpr int animationWidth = 480, animationHeight = 270;
constexpr float animationSeconds = 3.0f;

// Start angles and a frame time. Each was picked by looking at many candidates, found by
// how many of the scene's object rectangles lie in the picture and how large they are.
struct Moment {
    uint32_t seed;
    float frameTime; // seconds
};
// The same moment for every shape, so the six pictures differ in the shape alone.
constexpr Moment shapeMoment = {40, 14.5f};
constexpr Moment mixedMoment = {110, 25.5f};
constexpr Moment concentricMoment = {23, 9.6f};
constexpr Moment detailMoment = {41, 20.0f};
// Three seconds in which no object leaves the picture and only now and then one touches its
// edge: found by counting, frame by frame, the lit pixels on the edge.
constexpr Moment animationMoment = {27, 34.55f};

struct ShapeShot {
    int kind;
    const char* caption; // the configuration dialog's name of the shape
    const char* output;
};

const ShapeShot shapeShots[] = {
    {SphericalQuarters, "Spherical quarters", "spherical-quarters.png"},
    {SphericalTriangles, "Spherical triangles", "spherical-triangles.png"},
    {SphericalRings, "Spherical rings", "spherical-rings.png"},
    {MultipleSphericalRings, "Multiple spherical rings", "multiple-spherical-rings.png"},
    {SphericalStripes, "Spherical stripes", "spherical-stripes.png"},
    {StripedSphericalQuarters, "Striped spherical quarters", "striped-spherical-quarters.png"},
};

constexpr float detailObjectSize = 0.8f; // the largest the dialog offers

struct DetailShot {
    int32_t level;
    const char* caption; // with the dialog's name of the level
};

GalleryPicture picture(std::string name, std::string output, const SceneChoice& scene,
                       uint32_t seed, int width, int height) {
    GalleryPicture picture;
    picture.name = std::move(name);
    picture.output = std::move(output);
    picture.scene = scene;
    picture.seed = seed;
    picture.width = width;
    picture.height = height;
    return picture;
}

GalleryPicture still(std::string name, std::string output, std::string caption,
                     const SceneChoice& scene, const Moment& moment) {
    GalleryPicture still =
        picture(std::move(name), std::move(output), scene, moment.seed, stillWidth, stillHeight);
    still.caption = std::move(caption);
    still.frameTimes = {moment.frameTime};
    return still;
}

} // namespace

std::vector<GalleryPicture> galleryStills() {
    std::vector<GalleryPicture> stills;
    for (const ShapeShot& shot : shapeShots) {
        SceneChoice scene;
        scene.shapeIndex = shot.kind;
        stills.push_back(still("shape-" + std::to_string(shot.kind), shot.output, shot.caption,
                               scene, shapeMoment));
    }

    SceneChoice mixed;
    mixed.shapeIndex = firstMixedShapeIndex; // "- Mixed 1 -": objects 0..5 take kinds 0..5
    mixed.count = 7;
    stills.push_back(
        still("mixed", "mixed.png", "Mixed: \"- Mixed 1 -\", 7 objects", mixed, mixedMoment));

    SceneChoice concentric;
    concentric.shapeIndex = MultipleSphericalRings; // its gaps show the nested colours
    concentric.count = 20;
    concentric.concentric = 1;
    stills.push_back(still("concentric", "concentric-20.png",
                           "20 concentric objects, Multiple spherical rings", concentric,
                           concentricMoment));

    // One large object, whose subdivision shows best at each end of the range.
    SceneChoice detail;
    detail.shapeIndex = SphericalTriangles;
    detail.count = 1;
    detail.size = detailObjectSize;
    const DetailShot detailShots[] = {{minDetail, "Detail 1 (Minimum)"},
                                      {maxDetail, "Detail 5 (Maximum)"}};
    for (const DetailShot& shot : detailShots) {
        detail.detail = shot.level;
        stills.push_back(still("detail-" + std::to_string(shot.level), "detail-1-and-5.png",
                               shot.caption, detail, detailMoment));
    }
    return stills;
}

GalleryPicture galleryAnimation() {
    GalleryPicture animation = picture("frame", "quellmara.gif", SceneChoice{},
                                       animationMoment.seed, animationWidth, animationHeight);
    const int frames = static_cast<int>(animationSeconds * animationFramesPerSecond);
    for (int i = 0; i < frames; ++i)
        animation.frameTimes.push_back(animationMoment.frameTime +
                                       static_cast<float>(i) / animationFramesPerSecond);
    return animation;
}

std::vector<GalleryPicture> galleryPictures() {
    std::vector<GalleryPicture> pictures = galleryStills();
    pictures.push_back(galleryAnimation());
    return pictures;
}
