// The saver's start-up by phase: a full-screen window of the saver's application object under
// the stored settings, made as the saver makes its own, timed from the process's creation to the
// end of its first frame. Then, for comparison and warm (the driver started), the format
// descriptions alone and the system's own choice of a format. Prints one
// "SAMPLE name=<phase>_ms value=<milliseconds>" line per phase.
#include <windows.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>

#include "app/saver_app.h"
#include "config/monitor_layout.h"
#include "glwindow/pixel_format.h"
#include "tools/bench/bench_clock.h"

namespace {

uint64_t fileTimeValue(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Milliseconds from the process's creation (which Wine and Windows stamp before any module of
// it is loaded) to now.
double msSinceProcessCreation() {
    FILETIME created, exited, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0.0;
    GetSystemTimePreciseAsFileTime(&now);
    return static_cast<double>(fileTimeValue(now) - fileTimeValue(created)) / 1e4;
}

void printPhase(const char* name, double milliseconds) {
    std::printf("SAMPLE name=%s_ms value=%.6g\n", name, milliseconds);
    std::fflush(stdout);
}

// Ends of the phases, in milliseconds of the framework's clock.
struct PhaseEnds {
    double searchStart = 0.0, searchEnd = 0.0, listsStart = 0.0, listsEnd = 0.0;
    double drawStart = 0.0, drawEnd = 0.0;
};

class TimedApp final : public SaverApp {
public:
    PhaseEnds ends;

    int selectPixelFormat(HDC deviceContext, PIXELFORMATDESCRIPTOR* request) override {
        ends.searchStart = preciseMilliseconds();
        const int format = SaverApp::selectPixelFormat(deviceContext, request);
        ends.searchEnd = preciseMilliseconds();
        return format;
    }
    bool init() override {
        ends.listsStart = preciseMilliseconds();
        const bool made = SaverApp::init();
        ends.listsEnd = preciseMilliseconds();
        return made;
    }
    // The first frame only: drawn, and finished by the renderer.
    void draw(DirtyRegion& region) override {
        const bool first = ends.drawStart == 0.0;
        if (first)
            ends.drawStart = preciseMilliseconds();
        SaverApp::draw(region);
        if (first) {
            glFinish();
            ends.drawEnd = preciseMilliseconds();
        }
    }
};

// The format descriptions and the system's choice, timed on the window's device context.
void printWarmComparisons(HWND window) {
    HDC deviceContext = GetDC(window);
    PIXELFORMATDESCRIPTOR descriptor = {};
    const DescribeFormat describe = describeFormatsOf(deviceContext);
    double start = preciseMilliseconds();
    const int formats = describe(1, descriptor);
    for (int index = 1; index <= formats; ++index)
        describe(index, descriptor);
    printPhase("warm_descriptions", preciseMilliseconds() - start);
    PIXELFORMATDESCRIPTOR request = windowFormatRequest();
    start = preciseMilliseconds();
    ChoosePixelFormat(deviceContext, &request);
    printPhase("warm_system_choice", preciseMilliseconds() - start);
    ReleaseDC(window, deviceContext);
}

// What the saver's full-screen window gets on this machine's driver: what a swap leaves in
// the back buffer, and what paces the frames.
void printPresentation(const SaverApp& app, HWND window) {
    std::printf("INFO presentation=%s\n", swapLeavesName(app.swapLeaves()));
    const HDC deviceContext = GetDC(window);
    const bool told = GetDeviceCaps(deviceContext, VREFRESH) > 1;
    ReleaseDC(window, deviceContext);
    // How many refreshes a frame takes follows its drawing time, which the first frame does
    // not tell yet.
    if (app.pacedByRefresh())
        std::printf("INFO pacing=vertical sync, whole refreshes of a %.4g Hz display%s\n",
                    1000.0 / app.refreshMs(),
                    told ? "" : " (assumed: the system tells no refresh rate)");
    else
        std::printf("INFO pacing=waits alone (no swap control)\n");
    std::fflush(stdout);
}

} // namespace

int main() {
    const double mainEntered = preciseMilliseconds();
    const double mainSinceCreation = msSinceProcessCreation();
    static TimedApp app; // as the saver's own object, never destroyed before the process ends
    const RECT screen = desktopRect();
    // Shown at creation, so the window system's work on a new visible window is in the first
    // frame's phase, as it is in the saver's.
    HWND window =
        app.createWindow(WS_EX_TOPMOST, "Quellmara start-up", WS_POPUP | WS_VISIBLE, screen.left,
                         screen.top, screen.right - screen.left, screen.bottom - screen.top,
                         nullptr, nullptr, GetModuleHandleA(nullptr), 0);
    const double created = preciseMilliseconds();
    if (window == nullptr || app.ends.drawEnd == 0.0) {
        std::fprintf(stderr, "no window or no first frame\n");
        ExitProcess(2);
    }
    const PhaseEnds& e = app.ends;
    printPhase("imports", mainSinceCreation);
    printPhase("window_to_search", e.searchStart - mainEntered);
    printPhase("search", e.searchEnd - e.searchStart);
    printPhase("context", e.listsStart - e.searchEnd);
    printPhase("lists", e.listsEnd - e.listsStart);
    printPhase("to_first_draw", e.drawStart - e.listsEnd);
    printPhase("first_draw", e.drawEnd - e.drawStart);
    printPhase("swap_and_rest", created - e.drawEnd);
    printPhase("total", mainSinceCreation + (created - mainEntered));
    printWarmComparisons(window);
    printPresentation(app, window);
    // Ends at once with the window in place, as the saver does.
    ExitProcess(0);
}
