// The gallery drawn with the real scene: every frame written at its size with its index line,
// each showing objects on black, the pictures meant to differ differing, and the same gallery
// written twice giving the same bytes.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/gallery/gallery_writer.h"
#include "tools/gallery/raw_image.h"
#include "tools/gallery/render_canvas.h"

namespace {

// A folder of its own under the system's temporary folder, removed with its files.
class TempFolder {
public:
    // path_ stays empty when no folder could be made, also when one of that name exists already.
    // The tests check for this before writing, and the destructor then touches nothing.
    explicit TempFolder(const std::string& tag) {
        char temp[MAX_PATH] = {};
        if (GetTempPathA(MAX_PATH, temp) == 0)
            return;
        path_ =
            std::string(temp) + "quellmara-" + tag + "-" + std::to_string(GetCurrentProcessId());
        if (!CreateDirectoryA(path_.c_str(), nullptr))
            path_.clear();
    }
    ~TempFolder() {
        if (path_.empty())
            return;
        WIN32_FIND_DATAA found;
        const HANDLE search = FindFirstFileA((path_ + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            // The search also returns "." and "..", on which DeleteFileA merely fails. Subfolders
            // are not descended into, so the folder must hold plain files only.
            do
                DeleteFileA((path_ + "\\" + found.cFileName).c_str());
            while (FindNextFileA(search, &found));
            // Closed before the removal, because an open search keeps the directory in use.
            FindClose(search);
        }
        RemoveDirectoryA(path_.c_str());
    }
    // A copy would have a second destructor delete the same folder while the first object still
    // uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

// One tab-separated line of the index, kept as text. The meaning of last depends on kind: the
// caption of a still, or the duration of an animation frame in centiseconds.
struct IndexLine {
    std::string kind, output, frame, last;
};

// Gives the lines in file order, which the test relies on for the stills. A file that cannot be
// opened gives no lines, and a line with too few fields leaves the later ones empty.
std::vector<IndexLine> readIndex(const std::string& path) {
    std::vector<IndexLine> lines;
    std::ifstream file(path, std::ios::binary);
    std::string text;
    while (std::getline(file, text)) {
        std::istringstream fields(text);
        IndexLine line;
        std::getline(fields, line.kind, '\t');
        std::getline(fields, line.output, '\t');
        std::getline(fields, line.frame, '\t');
        // Without a tab as delimiter the last field takes the rest of the line, whatever it
        // contains.
        std::getline(fields, line.last);
        lines.push_back(line);
    }
    return lines;
}

// Binary mode keeps line ends as they are stored, so a comparison sees the exact bytes. An
// unreadable file gives an empty string.
std::string fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The background is exactly black; anything else is drawn.
constexpr int colourSpread = 60; // a coloured pixel's channels differ by more than this

struct PixelCensus {
    double blackShare;  // of all pixels
    double drawnShare;  // of all pixels
    int colouredPixels; // the objects' inner colours, not just their white outside
    bool cornersBlack;
    bool edgeBlack; // every pixel of the outermost rows and columns: no object reaches out
};

// Counts black and coloured pixels in one pass over the three-byte pixels, then walks the border
// separately. The image must not be empty, as the shares divide by its pixel count; the test
// asserts that before calling.
PixelCensus censusOf(const RawImage& image) {
    const size_t pixels = static_cast<size_t>(image.width) * image.height;
    size_t black = 0;
    int coloured = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = &image.rgb[i * 3];
        const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
        // The highest channel is 0 only when all three are, so a pixel of (0, 0, 1) already counts
        // as drawn.
        if (high == 0)
            ++black;
        // The spread must exceed the limit: (200, 140, 140) with 60 is not coloured, (201, 140,
        // 140) with 61 is. White has a spread of 0 and counts as drawn only.
        if (high - low > colourSpread)
            ++coloured;
    }
    const auto blackAt = [&](int x, int y) {
        // Rows follow one another without gaps: in an image 480 wide, x = 2 and y = 1 give pixel
        // 482, which starts at byte 1446.
        const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    };
    const int right = image.width - 1, bottom = image.height - 1;
    bool edgeBlack = true;
    // Both loops include the corners, so edgeBlack implies cornersBlack but not the other way
    // round.
    for (int x = 0; x <= right; ++x)
        edgeBlack = edgeBlack && blackAt(x, 0) && blackAt(x, bottom);
    for (int y = 0; y <= bottom; ++y)
        edgeBlack = edgeBlack && blackAt(0, y) && blackAt(right, y);
    return PixelCensus{
        static_cast<double>(black) / pixels, static_cast<double>(pixels - black) / pixels, coloured,
        blackAt(0, 0) && blackAt(right, 0) && blackAt(0, bottom) && blackAt(right, bottom),
        edgeBlack};
}

// The share of pixels with at least one differing channel, from 0 to 1. How far a channel differs
// does not matter.
double differingShare(const RawImage& a, const RawImage& b) {
    // Images of different sizes, or empty ones, count as wholly different; the comparison and the
    // division below can then rely on equal, non-zero sizes.
    if (a.width != b.width || a.height != b.height || a.empty() || b.empty())
        return 1.0;
    size_t differing = 0;
    const size_t pixels = a.rgb.size() / 3;
    for (size_t i = 0; i < pixels; ++i)
        if (!std::equal(&a.rgb[i * 3], &a.rgb[i * 3 + 3], &b.rgb[i * 3]))
            ++differing;
    return static_cast<double>(differing) / pixels;
}

// The pictures the README shows, with the configuration dialog's names as captions.
const std::pair<const char*, const char*> expectedStills[] = {
    {"spherical-quarters.png", "Spherical quarters"},
    {"spherical-triangles.png", "Spherical triangles"},
    {"spherical-rings.png", "Spherical rings"},
    {"multiple-spherical-rings.png", "Multiple spherical rings"},
    {"spherical-stripes.png", "Spherical stripes"},
    {"striped-spherical-quarters.png", "Striped spherical quarters"},
    {"mixed.png", "Mixed: \"- Mixed 1 -\", 7 objects"},
    {"concentric-20.png", "20 concentric objects, Multiple spherical rings"},
    {"detail-1-and-5.png", "Detail 1 (Minimum)"},
    {"detail-1-and-5.png", "Detail 5 (Maximum)"},
};

// Writes the gallery into two folders, then follows the first one's index line by line: each frame
// is matched with its picture, measured, and compared with its twin in the second folder. Totals
// gathered on the way are checked after the loop.
TEST(GalleryWriter, WritesEveryFrameAtItsSizeShowingObjectsOnBlackAndTheSameBytesTwice) {
    const std::vector<GalleryPicture> pictures = galleryPictures();
    TempFolder first("gallery-a"), second("gallery-b");
    ASSERT_FALSE(first.path().empty());
    ASSERT_FALSE(second.path().empty());
    std::string error;
    ASSERT_TRUE(writeGallery(first.path(), pictures, error)) << error;
    ASSERT_TRUE(writeGallery(second.path(), pictures, error)) << error;

    // The pointers refer to elements of pictures, which must therefore stay unchanged while the
    // map is in use.
    std::map<std::string, const GalleryPicture*> pictureOfFrame;
    for (const GalleryPicture& picture : pictures)
        for (const std::string& name : frameFileNames(picture))
            pictureOfFrame[name] = &picture;

    const std::vector<IndexLine> index = readIndex(first.file(galleryIndexName));
    ASSERT_EQ(index.size(), pictureOfFrame.size());
    std::vector<std::pair<std::string, std::string>> stills;
    int animationCentiseconds = 0;
    int animationFrames = 0, framesReachingTheEdge = 0;
    for (const IndexLine& line : index) {
        // Adds the frame's name to any failure reported in this round of the loop.
        SCOPED_TRACE(line.frame);
        // Asserted before the lookup, because operator[] would insert a null pointer for an
        // unknown name and the next line would dereference it.
        ASSERT_EQ(pictureOfFrame.count(line.frame), 1u);
        const GalleryPicture& picture = *pictureOfFrame[line.frame];
        EXPECT_EQ(line.output, picture.output);
        const RawImage image = readPpm(first.file(line.frame));
        ASSERT_FALSE(image.empty());
        EXPECT_EQ(image.width, picture.width);
        EXPECT_EQ(image.height, picture.height);
        const PixelCensus census = censusOf(image);
        EXPECT_GT(census.blackShare, 0.5);
        EXPECT_GT(census.drawnShare, 0.01);
        EXPECT_GT(census.colouredPixels, 100);
        if (line.kind == "still") {
            stills.emplace_back(line.output, line.last);
            // Stills are held only to black corners. Animation frames that touch the edge are
            // counted instead, and judged together after the loop.
            EXPECT_TRUE(census.cornersBlack);
        } else {
            EXPECT_EQ(line.kind, "animation");
            EXPECT_EQ(line.output, "quellmara.gif");
            animationCentiseconds += std::stoi(line.last);
            ++animationFrames;
            framesReachingTheEdge += census.edgeBlack ? 0 : 1;
        }
        EXPECT_EQ(fileBytes(first.file(line.frame)), fileBytes(second.file(line.frame)));
    }
    const std::vector<std::pair<std::string, std::string>> expected(std::begin(expectedStills),
                                                                    std::end(expectedStills));
    // Compares order as well as content. The output "detail-1-and-5.png" is expected twice, as two
    // stills with different captions share it.
    EXPECT_EQ(stills, expected);
    EXPECT_GE(animationCentiseconds, 200); // a few seconds
    EXPECT_LE(animationCentiseconds, 600);
    // The objects stay in the picture: in one frame of twenty at most, one touches its edge.
    constexpr int touchingFramesPerTwenty = 1;
    // Multiplying both sides avoids a rounding division: of 60 frames 3 may touch the edge (60 <=
    // 60), while 4 may not (80 > 60).
    EXPECT_LE(framesReachingTheEdge * 20, animationFrames * touchingFramesPerTwenty)
        << framesReachingTheEdge << " of " << animationFrames << " frames reach the edge";
    EXPECT_EQ(fileBytes(first.file(galleryIndexName)), fileBytes(second.file(galleryIndexName)));
}

// Renders all stills on one canvas and keeps them by name, then compares pairs that differ in a
// single setting. At 480 by 360 the limit of 0.01 means more than 1728 differing pixels.
TEST(GalleryPictures, ShapeDetailStartAnglesAndMomentEachChangeThePicture) {
    const std::vector<GalleryPicture> stills = galleryStills();
    RenderCanvas canvas(480, 360);
    ASSERT_TRUE(canvas.ok());
    std::map<std::string, RawImage> drawn;
    for (const GalleryPicture& picture : stills) {
        std::vector<RawImage> frames = canvas.render(picture);
        ASSERT_EQ(frames.size(), 1u) << picture.name;
        drawn[picture.name] = frames[0];
    }
    // More than a stray edge pixel: a share of the whole picture.
    constexpr double clearlyDifferent = 0.01;
    // Starting b above a visits each pair of the six shapes once, 15 in all.
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            EXPECT_GT(differingShare(drawn["shape-" + std::to_string(a)],
                                     drawn["shape-" + std::to_string(b)]),
                      clearlyDifferent)
                << "shapes " << a << " and " << b;
    EXPECT_GT(differingShare(drawn["detail-1"], drawn["detail-5"]), clearlyDifferent);

    // Changed copies of the first still; the original in stills stays as it was for the last
    // check.
    GalleryPicture otherSeed = stills.front();
    otherSeed.seed += 1;
    GalleryPicture laterMoment = stills.front();
    laterMoment.frameTimes[0] += 0.5f;
    for (const GalleryPicture& changed : {otherSeed, laterMoment}) {
        const std::vector<RawImage> frames = canvas.render(changed);
        ASSERT_EQ(frames.size(), 1u);
        // The copies keep their name, so it finds the unchanged picture they were made from.
        EXPECT_GT(differingShare(frames[0], drawn[changed.name]), clearlyDifferent);
    }

    // Drawn again after all the others on the same context: nothing carried over.
    const std::vector<RawImage> again = canvas.render(stills.front());
    ASSERT_EQ(again.size(), 1u);
    // Exact equality rather than a share, so a single pixel altered by state left in the context
    // fails the test.
    EXPECT_EQ(again[0].rgb, drawn[stills.front().name].rgb);
}

} // namespace
