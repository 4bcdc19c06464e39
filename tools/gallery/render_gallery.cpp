// The Windows half of the gallery command: render_gallery <folder> draws every gallery picture
// with the real scene into raw frames and an index in folder (see gallery_writer.h).
#include <cstdio>

#include "tools/gallery/gallery_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_gallery <folder>\n");
        return 2;
    }
    std::string error;
    if (!writeGallery(argv[1], galleryPictures(), error)) {
        std::fprintf(stderr, "render_gallery: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
