/*
 * Draws the pictures on one shared canvas, writes each frame as a PPM file and records it as a
 * tab-separated index line. File names and index entries both come from frameFileNames, so they
 * agree. The index text gathers in memory and goes to disk last, once the frames are written. A
 * failure stops the run with its reason in error and leaves earlier frames in the folder.
 */
#include "tools/gallery/gallery_writer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "tools/gallery/render_canvas.h"

namespace {

constexpr int centisecondsPerSecond = 100;

// Pads to at least three digits: index 7 gives "-007" and 1000 gives "-1000".
std::string numbered(const std::string& name, size_t index) {
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), "-%03u", static_cast<unsigned>(index));
    return name + suffix;
}

// The caption of a still, or the delay of an animation frame.
std::string indexLine(const GalleryPicture& picture, const std::string& frameFile) {
    const bool still = picture.isStill();
    const std::string last =
        still ? picture.caption : std::to_string(centisecondsPerSecond / animationFramesPerSecond);
    return std::string(still ? "still" : "animation") + '\t' + picture.output + '\t' + frameFile +
           '\t' + last + '\n';
}

} // namespace

std::vector<std::string> frameFileNames(const GalleryPicture& picture) {
    std::vector<std::string> names;
    if (picture.isStill())
        names.push_back(picture.name + ".ppm");
    else
        for (size_t i = 0; i < picture.frameTimes.size(); ++i)
            names.push_back(numbered(picture.name, i) + ".ppm");
    return names;
}

bool writeGallery(const std::string& folder, const std::vector<GalleryPicture>& pictures,
                  std::string& error) {
    // The maxima are taken separately, so pictures of 640x200 and 300x480 need a 640x480 canvas;
    // render refuses anything larger than its canvas.
    int width = 0, height = 0;
    for (const GalleryPicture& picture : pictures) {
        width = std::max(width, picture.width);
        height = std::max(height, picture.height);
    }
    RenderCanvas canvas(width, height);
    if (!canvas.ok()) {
        error = "no OpenGL context for the canvas";
        return false;
    }
    std::string index;
    for (const GalleryPicture& picture : pictures) {
        const std::vector<RawImage> frames = canvas.render(picture);
        const std::vector<std::string> names = frameFileNames(picture);
        // A failed render returns no frames, which cannot match the one name of a still.
        if (frames.size() != names.size()) {
            error = "cannot draw " + picture.name;
            return false;
        }
        for (size_t i = 0; i < frames.size(); ++i) {
            if (!writePpm(folder + "/" + names[i], frames[i])) {
                error = "cannot write " + folder + "/" + names[i];
                return false;
            }
            index += indexLine(picture, names[i]);
        }
    }
    std::ofstream indexFile(folder + "/" + galleryIndexName, std::ios::binary);
    indexFile << index;
    // Closing flushes the buffered text, so a late write error still shows in the test below.
    indexFile.close();
    if (!indexFile) {
        error = std::string("cannot write the index ") + galleryIndexName;
        return false;
    }
    return true;
}
