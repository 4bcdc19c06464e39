// The pictures of the gallery: for each, the settings it shows, the start angles' seed, the
// moments drawn, its size and its caption. Pure data; drawing them is the canvas's work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/scene_settings.h"

// The settings a picture shows, applied through the scene's setters; unless a picture says
// otherwise, the saver's defaults.
struct SceneChoice {
    int32_t shapeIndex = scene_defaults::shapeIndex;
    int32_t count = scene_defaults::count;
    int32_t detail = scene_defaults::detail;
    uint8_t concentric = scene_defaults::concentric;
    uint8_t cycleColors = scene_defaults::cycleColors;
    float size = defaultSize();
    float velocity = scene_defaults::velocity;
};

// One scene drawn at one moment (a still) or at several in turn (the frames of an animation),
// as the saver draws consecutive frames.
struct GalleryPicture {
    std::string name;    // raw frames are name.ppm, or name-000.ppm, name-001.ppm, ...
    std::string output;  // the file the gallery command makes; stills of one output side by side
    std::string caption; // stills only
    SceneChoice scene;
    uint32_t seed = 0;             // of the start angles
    std::vector<float> frameTimes; // seconds since the saver started, as drawFrame takes them
    int width = 0, height = 0;     // pixels

    bool isStill() const { return frameTimes.size() == 1; }
};

constexpr int animationFramesPerSecond = 20;

// Every still of the gallery: the six shapes, a mixed scene, 20 concentric objects, and
// detail 1 beside detail 5.
std::vector<GalleryPicture> galleryStills();
// A few seconds of the default scene.
GalleryPicture galleryAnimation();
// The stills and the animation, in the order they are written.
std::vector<GalleryPicture> galleryPictures();
