// The pixel-format search over listed formats, and over the formats Wine's driver offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "glwindow/format_samples.h"
#include "glwindow/pixel_format.h"
#include "tests/support/test_window.h"

#include <GL/gl.h>

namespace {

// Runs the pixel-format search first against scripted lists and then against a real window's
// device context. In the scripted tests a row of Format values becomes a ListedDevice, whose
// describe answers the search and logs the indices asked for, while sampleCountsFrom supplies the
// sample counts. The checks then compare the chosen index, the log and the bytes of the request,
// which the search overwrites with the chosen format's description. The driver tests collect the
// count of each format up front and use the search made with that full list as the yardstick for
// searches that ask the driver as they go.
const DWORD kWindowGLDouble = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;

// A listed format: usable for a double-buffered RGBA window unless a setter says otherwise.
struct Format {
    PIXELFORMATDESCRIPTOR pfd = {};

    // Sizes not set here stay zero, so two formats built with the same arguments tie on alpha,
    // accumulation and stencil until a setter changes one of them.
    Format(BYTE colorBits, BYTE depthBits) {
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = kWindowGLDouble;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = colorBits;
        pfd.cDepthBits = depthBits;
    }
    // Replaces the whole set, so a case that leaves out one default flag has to list the ones it
    // keeps; plusFlags adds to the defaults instead.
    Format& flags(DWORD f) {
        pfd.dwFlags = f;
        return *this;
    }
    Format& plusFlags(DWORD f) {
        pfd.dwFlags |= f;
        return *this;
    }
    Format& type(BYTE t) {
        pfd.iPixelType = t;
        return *this;
    }
    Format& alpha(BYTE bits) {
        pfd.cAlphaBits = bits;
        return *this;
    }
    Format& accum(BYTE bits) {
        pfd.cAccumBits = bits;
        return *this;
    }
    Format& accumAlpha(BYTE bits) {
        pfd.cAccumAlphaBits = bits;
        return *this;
    }
    Format& stencil(BYTE bits) {
        pfd.cStencilBits = bits;
        return *this;
    }
};

// The request as a window builds it before the search.
PIXELFORMATDESCRIPTOR windowRequest() {
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof request;
    request.nVersion = 1;
    // The acceleration flag is not a condition for being chosen: most rows expect a plain format
    // without it to win against this same request.
    request.dwFlags = kWindowGLDouble | PFD_GENERIC_ACCELERATED;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = 24;
    request.cDepthBits = 16;
    request.iLayerType = PFD_MAIN_PLANE;
    return request;
}

// A byte comparison is exact here because the descriptor's fields fill its 40 bytes without
// padding.
bool sameBytes(const PIXELFORMATDESCRIPTOR& a, const PIXELFORMATDESCRIPTOR& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A device that lists the given formats, records which indices were asked for, and can fail
// at one index or report a smaller count after its first answer.
class ListedDevice {
public:
    // Zero switches either special behaviour off: the list is numbered from 1, and index 0 is
    // answered with 0 anyway.
    ListedDevice(const std::vector<Format>& formats, int failAt, int shrinkTo)
        : failAt_(failAt), shrinkTo_(shrinkTo) {
        for (const Format& f : formats) {
            listed_.push_back(f.pfd);
            // Marks each entry so that equal-sized formats still differ in their bytes.
            listed_.back().dwVisibleMask = static_cast<DWORD>(listed_.size());
        }
    }

    // Answers in the manner of DescribePixelFormat: the number of formats on success, 0 on
    // failure.
    int describe(int index, PIXELFORMATDESCRIPTOR& out) {
        // Logged before any check, so a call that fails still counts among the asked indices.
        asked_.push_back(index);
        if (index == failAt_) {
            // The output is filled although the call fails, so a search that looked at it without
            // checking the returned 0 would pick it and show the wrong index or request.
            out = wouldWinIfRead();
            return 0;
        }
        // With an empty list index 1 already ends here, which is why the row without formats still
        // expects one call.
        if (index < 1 || index > static_cast<int>(listed_.size()))
            return 0;
        out = listed_[index - 1];
        // The current call is already in the log, so the first answer gives the full count and
        // later ones the smaller. With three formats and shrinkTo 2 the answers are 3, then 2:
        // format 2 is still considered and can win, but format 3 is never asked for.
        const bool shrunk = shrinkTo_ != 0 && asked_.size() > 1;
        return shrunk ? shrinkTo_ : static_cast<int>(listed_.size());
    }

    // Takes the same 1-based index as describe but does not check it, so callers must first know
    // that a format was chosen.
    const PIXELFORMATDESCRIPTOR& listed(int index) const { return listed_[index - 1]; }
    const std::vector<int>& asked() const { return asked_; }

private:
    // What a failed call leaves behind: the smallest qualifying format with every flag.
    static PIXELFORMATDESCRIPTOR wouldWinIfRead() {
        // 15 colour and 16 depth bits are the lowest sizes the table accepts; the rows with 14 and
        // with 15 respectively expect no format.
        Format f(15, 16);
        f.plusFlags(PFD_GENERIC_ACCELERATED | PFD_SWAP_EXCHANGE);
        f.pfd.dwVisibleMask = 0xEEEEEEEE;
        return f.pfd;
    }

    std::vector<PIXELFORMATDESCRIPTOR> listed_;
    std::vector<int> asked_;
    int failAt_;
    int shrinkTo_;
};

// Rows fill these fields by position, so their order matters, and a row that lists samples has to
// spell out the zeros for failAt and shrinkTo first.
struct SearchCase {
    const char* name;
    std::vector<Format> formats;
    int expected;   // chosen index, 0 for none
    int calls;      // describe is asked for exactly 1..calls
    int failAt = 0; // index whose describe fails
    int shrinkTo = 0;
    std::vector<int> samples = {}; // of formats 1, 2, ...; none listed: the driver cannot tell
};

// In these rows a candidate replaces the best when none of its sizes is larger, and an exact tie
// goes to the later one. (16,24) and (32,16) each have one larger size, so whichever comes first
// stays.
std::vector<SearchCase> searchCases() {
    // Once a qualifying format has this flag, later ones without it are refused, even if the
    // flagged one lost. After (24,24), an accelerated (32,24) loses on colour but still rules out
    // the plain (16,16), so 1 stays; an accelerated (16,16) after that wins as 4.
    const DWORD accel = PFD_GENERIC_ACCELERATED;
    const DWORD exchange = PFD_SWAP_EXCHANGE;
    // The rows with 200 stencil and 255 alpha bits catch signed comparison: as signed bytes these
    // would be -56 and -1, seemingly smaller than 8 and 100. In the row with samples 4, 2, 8, 2
    // the best moves from 1 to 2, 8 loses, and the second 2 wins as the later tie.
    return {
        {"larger then smaller: smaller wins", {Format(32, 24), Format(16, 16)}, 2, 2},
        {"smaller then larger: smaller stays", {Format(16, 16), Format(32, 24)}, 1, 2},
        {"P(16,24) then Q(32,16): first stays", {Format(16, 24), Format(32, 16)}, 1, 2},
        {"Q(32,16) then P(16,24): first stays", {Format(32, 16), Format(16, 24)}, 1, 2},
        {"tie goes to the later; exchange then required",
         {Format(16, 16), Format(16, 16).plusFlags(exchange), Format(16, 16)},
         2,
         3},
        {"15 colour and 16 depth bits qualify", {Format(15, 16)}, 1, 1},
        {"14 colour bits do not qualify", {Format(14, 16)}, 0, 1},
        {"15 depth bits do not qualify", {Format(15, 15)}, 0, 1},
        {"colour-index never qualifies", {Format(16, 16).type(PFD_TYPE_COLORINDEX)}, 0, 1},
        {"colour-index after a larger RGBA",
         {Format(32, 24), Format(16, 16).type(PFD_TYPE_COLORINDEX)},
         1,
         2},
        {"single-buffered after a larger one",
         {Format(32, 24), Format(16, 16).flags(PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL)},
         1,
         2},
        {"no window drawing after a larger one",
         {Format(32, 24), Format(16, 16).flags(PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER)},
         1,
         2},
        {"no OpenGL after a larger one",
         {Format(32, 24), Format(16, 16).flags(PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER)},
         1,
         2},
        {"first describe fails", {Format(16, 16)}, 0, 1, 1},
        {"no formats", {}, 0, 1},
        {"a losing accelerated format still bars unaccelerated ones",
         {Format(24, 24), Format(32, 24).plusFlags(accel), Format(16, 16)},
         1,
         3},
        {"the earlier best is replaced by a smaller accelerated one",
         {Format(24, 24), Format(32, 24).plusFlags(accel), Format(16, 16),
          Format(16, 16).plusFlags(accel)},
         4,
         4},
        {"a losing exchanging format still bars non-exchanging ones",
         {Format(24, 24), Format(32, 24).plusFlags(exchange), Format(16, 16)},
         1,
         3},
        {"smaller colour, larger alpha", {Format(24, 16), Format(16, 16).alpha(8)}, 1, 2},
        {"smaller colour, larger depth", {Format(24, 16), Format(16, 24)}, 1, 2},
        {"smaller colour, larger accum", {Format(24, 16), Format(16, 16).accum(64)}, 1, 2},
        {"smaller colour, larger accum alpha",
         {Format(24, 16).accum(64), Format(16, 16).accum(64).accumAlpha(16)},
         1,
         2},
        {"smaller colour, larger stencil (sizes are unsigned)",
         {Format(24, 16).stencil(8), Format(16, 16).stencil(200)},
         1,
         2},
        {"smaller in every size except alpha, unsigned",
         {Format(32, 24).alpha(100), Format(16, 16).alpha(255)},
         1,
         2},
        {"count shrinking on a later call ends the walk",
         {Format(32, 24), Format(24, 24), Format(16, 16)},
         2,
         2,
         0,
         2},
        {"a describe failing mid-list ends the walk",
         {Format(32, 24), Format(24, 24), Format(16, 16)},
         1,
         2,
         2},
        {"a multisampled tie loses as a larger size does",
         {Format(24, 24), Format(24, 24)},
         1,
         2,
         0,
         0,
         {0, 4}},
        {"a later tie without samples replaces a multisampled best",
         {Format(24, 24), Format(24, 24)},
         2,
         2,
         0,
         0,
         {4, 0}},
        {"of multisampled ties the fewest samples, the later on a tie",
         {Format(24, 24), Format(24, 24), Format(24, 24), Format(24, 24)},
         4,
         4,
         0,
         0,
         {4, 2, 8, 2}},
        {"a smaller format with samples does not replace a larger one without",
         {Format(32, 24), Format(16, 16)},
         1,
         2,
         0,
         0,
         {0, 4}},
        {"a smaller format without samples replaces a larger multisampled one",
         {Format(32, 24), Format(16, 16)},
         2,
         2,
         0,
         0,
         {4, 0}},
        {"a multisampled exchanging format loses, yet still bars non-exchanging ones",
         {Format(16, 16), Format(16, 16).plusFlags(exchange), Format(16, 16)},
         1,
         3,
         0,
         0,
         {0, 4, 0}},
    };
}

TEST(PixelFormatSearch, ListedFormatsGiveTheExpectedChoiceAndRequest) {
    for (const SearchCase& c : searchCases()) {
        SCOPED_TRACE(c.name);
        ListedDevice device(c.formats, c.failAt, c.shrinkTo);
        const DescribeFormat describe = [&device](int index, PIXELFORMATDESCRIPTOR& out) {
            return device.describe(index, out);
        };
        // Built anew for each row, because a successful search overwrites it.
        PIXELFORMATDESCRIPTOR request = windowRequest();

        const int chosen = searchPixelFormat(describe, sampleCountsFrom(c.samples), request);

        EXPECT_EQ(chosen, c.expected);
        std::vector<int> expectedAsks;
        for (int i = 1; i <= c.calls; ++i)
            expectedAsks.push_back(i);
        // Compares order and repeats as well, so describing the winner a second time at the end
        // would fail.
        EXPECT_EQ(device.asked(), expectedAsks);
        // The second condition keeps listed() within range; a wrong index has already been
        // reported above.
        if (chosen > 0 && chosen == c.expected) {
            EXPECT_TRUE(sameBytes(request, device.listed(chosen)));
        }
        // When nothing qualifies or the first describe fails, the request must come back
        // unchanged.
        if (c.expected == 0) {
            EXPECT_TRUE(sameBytes(request, windowRequest()));
        }
    }
}

// The driver's sample counts cost a context of their own: they are asked only for qualifying
// formats that the sizes leave tied with the best or smaller, and the best's only when such a
// candidate has samples.
TEST(PixelFormatSearch, AsksForSamplesOnlyWhereATieNeedsThem) {
    struct AskCase {
        const char* name;
        std::vector<Format> formats;
        std::vector<int> samples;
        int expected;
        // In the order of asking: a tied candidate comes before the best, hence 2, 1.
        std::vector<int> asked;
    };
    // In the last row format 2 is smaller and has no samples, so it replaces 1 without 1 being
    // asked. Format 3 ties and has 2 samples, but the best's count is already known to be 0, so 2
    // is not asked again.
    const AskCase cases[] = {
        {"one qualifying format", {Format(24, 24)}, {4}, 1, {}},
        {"a larger format later", {Format(16, 16), Format(32, 24)}, {4, 4}, 1, {}},
        {"a format that does not qualify",
         {Format(24, 24), Format(24, 24).type(PFD_TYPE_COLORINDEX)},
         {4, 4},
         1,
         {}},
        {"a tie without samples replaces the best unasked",
         {Format(24, 24), Format(24, 24)},
         {4, 0},
         2,
         {2}},
        {"a tie with samples asks the best's", {Format(24, 24), Format(24, 24)}, {0, 4}, 1, {2, 1}},
        {"a smaller format without samples, then a tie with some",
         {Format(32, 24), Format(16, 16), Format(16, 16)},
         {4, 0, 2},
         2,
         {2, 3}},
    };
    for (const AskCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListedDevice device(c.formats, 0, 0);
        const DescribeFormat describe = [&device](int index, PIXELFORMATDESCRIPTOR& out) {
            return device.describe(index, out);
        };
        std::vector<int> asked;
        const SampleCount listed = sampleCountsFrom(c.samples);
        // Wraps the listed counts to log each lookup; it holds asked and listed by reference, so
        // both must outlive the search.
        const SampleCount recorded = [&](int index) {
            asked.push_back(index);
            return listed(index);
        };
        PIXELFORMATDESCRIPTOR request = windowRequest();
        EXPECT_EQ(searchPixelFormat(describe, recorded, request), c.expected);
        EXPECT_EQ(asked, c.asked);
    }
}

// A window of its own, since a window's pixel format can be set only once.
class FreshWindow {
public:
    // Without a window the context stays null, which the tests check before going on.
    FreshWindow() {
        if (window_.handle())
            deviceContext_ = GetDC(window_.handle());
    }
    // The body runs before the members are destroyed, so the window still exists when its context
    // is released.
    ~FreshWindow() {
        if (deviceContext_)
            ReleaseDC(window_.handle(), deviceContext_);
    }
    // A copy would release the same device context twice.
    FreshWindow(const FreshWindow&) = delete;
    FreshWindow& operator=(const FreshWindow&) = delete;

    HDC deviceContext() const { return deviceContext_; }

private:
    TestWindow window_{"pixel format", WS_POPUP, POINT{0, 0}, SIZE{64, 64}};
    HDC deviceContext_ = nullptr;
};

// Wine's driver lists 4x-multisampled formats that tie with plain ones on every size the
// descriptor shows, the multisampled ones last: without the samples the tie rule takes one.
TEST(PixelFormatSearch, WineFormatListGivesAQualifyingFormatWithoutSamplesThatCarriesAContext) {
    FreshWindow window;
    const HDC dc = window.deviceContext();
    ASSERT_NE(dc, nullptr);
    const SampleCount driverSamples = formatSamplesOf(dc);
    std::vector<int> samples; // every format's, as the driver tells them
    // Called with a null descriptor, DescribePixelFormat just returns the highest format index.
    const int formats = DescribePixelFormat(dc, 1, 0, nullptr);
    for (int format = 1; format <= formats; ++format)
        samples.push_back(driverSamples(format));
    PIXELFORMATDESCRIPTOR blind = windowRequest();
    // An empty list stands for a driver that cannot tell its counts, so sizes and flags alone
    // decide here.
    const int blindChoice = searchPixelFormat(describeFormatsOf(dc), sampleCountsFrom({}), blind);
    // Must stop the test on 0, since the next line indexes samples with the choice minus one.
    ASSERT_GT(blindChoice, 0);
    // Makes sure the sample rule matters on this driver; if the blind choice had no samples, the
    // checks below could pass without it.
    EXPECT_GT(samples[blindChoice - 1], 0) << "this driver would give a multisampled format";
    PIXELFORMATDESCRIPTOR everyCount = windowRequest();
    const int choiceWithEveryCount =
        searchPixelFormat(describeFormatsOf(dc), sampleCountsFrom(samples), everyCount);
    PIXELFORMATDESCRIPTOR request = windowRequest();

    const int chosen = searchPixelFormat(describeFormatsOf(dc), formatSamplesOf(dc), request);

    ASSERT_GT(chosen, 0);
    EXPECT_EQ(chosen, choiceWithEveryCount) << "the counts asked as needed change nothing";
    EXPECT_EQ(samples[chosen - 1], 0);
    EXPECT_EQ(request.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(request.dwFlags & kWindowGLDouble, kWindowGLDouble);
    EXPECT_GE(request.cColorBits, 15);
    EXPECT_GE(request.cDepthBits, 16);
    PIXELFORMATDESCRIPTOR described = {};
    // Asks the driver directly, so the request is compared with a description that did not pass
    // through the search.
    ASSERT_NE(DescribePixelFormat(dc, chosen, static_cast<UINT>(sizeof described), &described), 0);
    EXPECT_TRUE(sameBytes(request, described));
    EXPECT_TRUE(sameBytes(blind, request)) << "the same sizes and flags as the blind choice";

    // Comes after all the searching because it can be done once per window, and before
    // wglCreateContext, which needs the format set.
    ASSERT_TRUE(SetPixelFormat(dc, chosen, &request));
    const HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    // Starts at -1 so that a query that writes nothing is not mistaken for a count of 0.
    GLint sampleBuffers = -1;
    constexpr GLenum sampleBuffersQuery = 0x80A8; // GL_SAMPLE_BUFFERS, OpenGL 1.3
    glGetIntegerv(sampleBuffersQuery, &sampleBuffers);
    EXPECT_EQ(sampleBuffers, 0) << "the context itself has no sample buffers";
    // Detaches the context from the thread before it is deleted.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
}

// The saver's own choice, asking the driver's counts only where a tie needs them, is the one the
// search makes with every count known, and leaves no context current.
TEST(PixelFormatSearch, TheWindowChoiceIsTheSearchWithEveryCountKnown) {
    FreshWindow window;
    const HDC dc = window.deviceContext();
    ASSERT_NE(dc, nullptr);
    std::vector<int> samples;
    const int formats = DescribePixelFormat(dc, 1, 0, nullptr);
    {
        const SampleCount driverSamples = formatSamplesOf(dc); // its context goes with it
        for (int format = 1; format <= formats; ++format)
            samples.push_back(driverSamples(format));
    }
    // With no formats at all both sides are 0, so an empty list stops the test here too.
    ASSERT_NE(std::count(samples.begin(), samples.end(), 0), formats) << "some are multisampled";
    PIXELFORMATDESCRIPTOR everyCount = windowRequest();
    const int choiceWithEveryCount =
        searchPixelFormat(describeFormatsOf(dc), sampleCountsFrom(samples), everyCount);

    PIXELFORMATDESCRIPTOR request = windowRequest();
    EXPECT_EQ(chooseWindowFormat(dc, request), choiceWithEveryCount);
    // Comparing the bytes as well shows that the request was filled with the same description, not
    // just that the index matches.
    EXPECT_TRUE(sameBytes(request, everyCount));
    EXPECT_EQ(wglGetCurrentContext(), nullptr) << "no context is left current on this thread";
}

} // namespace
