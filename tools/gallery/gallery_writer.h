// Draws every gallery picture and writes its raw frames into a folder, with an index that tells
// the gallery command what to make of them.
//
// The index, gallery.tsv, has one line per raw frame, four fields separated by tabs:
//   still      <output .png>  <frame .ppm>  <caption>
//   animation  <output .gif>  <frame .ppm>  <delay in hundredths of a second>
// Stills of one output are shown side by side in the order listed; animation frames play in
// the order listed.
#pragma once

#include <string>
#include <vector>

#include "tools/gallery/gallery_pictures.h"

constexpr const char* galleryIndexName = "gallery.tsv";

// The raw frame file names of a picture, in the order of its frame times.
std::vector<std::string> frameFileNames(const GalleryPicture& picture);

// Writes the pictures into folder, which must exist. False, with the reason in error, when no
// context can be made or a picture cannot be drawn or written.
bool writeGallery(const std::string& folder, const std::vector<GalleryPicture>& pictures,
                  std::string& error);
