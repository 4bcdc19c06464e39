/*
 * Writes and reads binary PPM pictures, passing the pixel bytes between memory and disk unchanged.
 * Both directions take the expected data size from byteCount and hold the file in a File, which
 * closes it on early returns.
 */
#include "tools/gallery/raw_image.h"

#include <cstdio>
#include <memory>

namespace {

constexpr int maxSampleValue = 255;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The cast comes first so that the product is formed in size_t: 40000 x 40000 x 3 is past the
// range of a 32-bit int.
size_t byteCount(int width, int height) { return static_cast<size_t>(width) * height * 3; }

} // namespace

bool writePpm(const std::string& path, const RawImage& image) {
    if (image.rgb.size() != byteCount(image.width, image.height))
        return false;
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    std::fprintf(file.get(), "P6\n%d %d\n%d\n", image.width, image.height, maxSampleValue);
    const bool written =
        std::fwrite(image.rgb.data(), 1, image.rgb.size(), file.get()) == image.rgb.size();
    // fclose flushes, so its result decides success too; release keeps File from closing the file
    // a second time.
    return written && std::fclose(file.release()) == 0;
}

RawImage readPpm(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return {};
    int width = 0, height = 0, maxValue = 0;
    // The single whitespace byte after the maximum value ends the header.
    if (std::fscanf(file.get(), "P6 %d %d %d", &width, &height, &maxValue) != 3 ||
        maxValue != maxSampleValue || width <= 0 || height <= 0 || std::fgetc(file.get()) == EOF)
        return {};
    RawImage image;
    image.width = width;
    image.height = height;
    image.rgb.resize(byteCount(width, height));
    if (std::fread(image.rgb.data(), 1, image.rgb.size(), file.get()) != image.rgb.size())
        return {};
    return image;
}
