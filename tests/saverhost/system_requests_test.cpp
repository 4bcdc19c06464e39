// The real saver file asks the system for what its frames need while it runs, and gives it back
// on every way out: the system timer's finest period, seen by a stand-in for the multimedia
// timer library beside a copy of the saver, and vertical sync for the full-screen window, seen
// in Wine's trace of the saver's OpenGL calls.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/saverhost/fixtures/timer_period_record.h"
#include "tests/support/desktop_input.h"
#include "tests/support/external_names.h"
#include "tests/support/saver_process.h"
#include "tests/support/scoped_registry.h"
#include "tests/support/test_window.h"
#include "tests/support/waiting.h"

namespace {

constexpr DWORD firstFramesMs = 1000; // until the saver has read its new window's pointer events
constexpr UINT finestPeriodMs = 1;
constexpr const char* wglChannel = "+wgl";

struct TimerCalls {
    uint64_t begins, ends, period;
};

TimerCalls timerCallsOf(const SaverProcess& saver) {
    using namespace timer_period_record;
    const DWORD id = saver.processId();
    return {record.readNumber(nameFor(id, "begin").c_str()),
            record.readNumber(nameFor(id, "end").c_str()),
            record.readNumber(nameFor(id, "period").c_str())};
}

// Wine's trace of this test's saver processes: the test's own error output, which its runner
// writes to the file that QUELLMARA_ERROR_OUTPUT names.
class WglTrace {
public:
    WglTrace() {
        char path[MAX_PATH] = {};
        if (GetEnvironmentVariableA("QUELLMARA_ERROR_OUTPUT", path, sizeof(path)) > 0)
            path_ = path;
        start_ = read().size();
    }
    bool available() const { return !path_.empty(); }

    // From here on the calls counted are those after this point.
    void mark() { start_ = read().size(); }

    // The swap intervals the saver processes set since the trace was opened or marked, in order.
    std::vector<int> swapIntervalsSet() const {
        const std::string call = "wglSwapIntervalEXT (";
        const std::string text = read();
        std::vector<int> intervals;
        for (size_t at = text.find(call, start_); at != std::string::npos;
             at = text.find(call, at + call.size()))
            intervals.push_back(std::atoi(text.c_str() + at + call.size()));
        return intervals;
    }

private:
    std::string read() const {
        std::ifstream file(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::string path_;
    size_t start_ = 0;
};

class SaverSystemRequests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.ready()) << "saver and stand-in not copied";
        ASSERT_TRUE(winmmOverride_.set());
        ASSERT_TRUE(trace_.available()) << "run by its runner, which keeps the error output";
        timer_period_record::record.clear();
    }
    void TearDown() override { timer_period_record::record.clear(); }

    // The full-screen window, once it holds the foreground and has drawn its first frames.
    HWND waitForFullScreen(const SaverProcess& saver) {
        HWND window = waitForProcessWindow(saver.processId(), external::saverClass,
                                           external::fullScreenTitle, saverStartMs);
        if (window == nullptr || !waitForForeground(window, saverStartMs))
            return nullptr;
        pumpFor(firstFramesMs);
        return window;
    }

    SaverFolder folder_{"timer", {{std::string(WINMM_FIXTURE_DIR) + "\\WINMM.DLL", "winmm.dll"}}};
    // Wine's own winmm.dll would otherwise win over the stand-in beside the saver.
    ScopedDllOverride winmmOverride_{"winmm", "native"};
    WglTrace trace_;
};

TEST_F(SaverSystemRequests, InputEndsAFullScreenSaverThatGaveBothBack) {
    SaverProcess saver("/s", folder_.saverPath(), wglChannel);
    ASSERT_TRUE(saver.started());
    ASSERT_NE(waitForFullScreen(saver), nullptr);
    const TimerCalls running = timerCallsOf(saver);
    EXPECT_EQ(running.begins, 1u);
    EXPECT_EQ(running.ends, 0u) << "the period is held while the saver runs";
    EXPECT_EQ(running.period, finestPeriodMs);
    // Vertical sync asked for first; then as many refreshes a frame as its drawing needs.
    const std::vector<int> asked = trace_.swapIntervalsSet();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), 1);

    trace_.mark();
    ASSERT_TRUE(pressKey(VK_SHIFT));
    ASSERT_TRUE(exitsWith(saver, 0));
    const TimerCalls ended = timerCallsOf(saver);
    EXPECT_EQ(ended.begins, 1u);
    EXPECT_EQ(ended.ends, 1u);
    EXPECT_EQ(ended.period, finestPeriodMs);
    // The window's own interval given back at its end (1 is Wine's own).
    EXPECT_EQ(trace_.swapIntervalsSet(), std::vector<int>{1});
}

// A fault that nothing in the saver catches still gives the timer period back; the swap
// interval belongs to the window, which goes with the process.
TEST_F(SaverSystemRequests, AFaultGivesTheTimerPeriodBack) {
    SaverProcess saver("/s", folder_.saverPath(), wglChannel);
    ASSERT_TRUE(saver.started());
    ASSERT_NE(waitForFullScreen(saver), nullptr);
    EXPECT_FALSE(trace_.swapIntervalsSet().empty());
    trace_.mark();
    ASSERT_TRUE(saver.injectFault());
    ASSERT_TRUE(exitsWith(saver, external::faultExitCode));
    const TimerCalls ended = timerCallsOf(saver);
    EXPECT_EQ(ended.begins, 1u);
    EXPECT_EQ(ended.ends, 1u);
    EXPECT_TRUE(trace_.swapIntervalsSet().empty());
}

// A second full-screen start hands over to the running saver and asks for nothing.
TEST_F(SaverSystemRequests, ASecondSaverAsksForNothing) {
    SaverProcess first("/s", folder_.saverPath());
    ASSERT_TRUE(first.started());
    ASSERT_NE(waitForFullScreen(first), nullptr);
    SaverProcess second("/s", folder_.saverPath(), wglChannel);
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(exitsWith(second, 0));
    const TimerCalls none = timerCallsOf(second);
    EXPECT_EQ(none.begins, 0u);
    EXPECT_EQ(none.ends, 0u);
    EXPECT_TRUE(trace_.swapIntervalsSet().empty());

    ASSERT_TRUE(waitForForeground(waitForProcessWindow(first.processId(), external::saverClass,
                                                       external::fullScreenTitle, saverStartMs),
                                  saverStartMs));
    ASSERT_TRUE(pressKey(VK_SHIFT));
    ASSERT_TRUE(exitsWith(first, 0));
    EXPECT_EQ(timerCallsOf(first).ends, 1u);
}

// A preview holds the period while it draws into the control panel, asks for no vertical sync
// (its swaps must not wait for the display inside another program's window), and gives the
// period back when the control panel closes it.
TEST_F(SaverSystemRequests, APreviewGivesThePeriodBackWhenItsWindowCloses) {
    TestWindow panel("timer panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, POINT{0, 0}, SIZE{320, 240});
    ASSERT_NE(panel.handle(), nullptr);
    const std::string handle = std::to_string(reinterpret_cast<uintptr_t>(panel.handle()));
    SaverProcess saver("/p " + handle, folder_.saverPath(), wglChannel);
    ASSERT_TRUE(saver.started());
    ASSERT_TRUE(waitUntil([&] { return timerCallsOf(saver).begins == 1; }, saverStartMs));
    pumpFor(firstFramesMs);
    EXPECT_EQ(timerCallsOf(saver).ends, 0u);
    panel.destroy();
    ASSERT_TRUE(exitsWith(saver, 0));
    EXPECT_EQ(timerCallsOf(saver).ends, 1u);
    EXPECT_TRUE(trace_.swapIntervalsSet().empty());
}

} // namespace
