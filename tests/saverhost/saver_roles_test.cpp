// The saver file run as the system runs it: the full-screen saver, which real input ends, the
// preview child inside a window of ours, and the roles that end at once without a window.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/desktop_input.h"
#include "tests/support/external_names.h"
#include "tests/support/pixels.h"
#include "tests/support/saver_process.h"
#include "tests/support/test_window.h"
#include "tests/support/waiting.h"
#include "tools/preview_parent/preview_parent_window.h"

namespace {

using external::fullScreenTitle;
using external::saverClass;

// A close hides the window at once, long before the process ends: a saver that is still shown
// this long after the input did not take it as a reason to close.
constexpr DWORD kStaysRunningMs = 700;
constexpr DWORD kInputSettleMs = 150;
constexpr DWORD kFirstFramesMs = 1000;
constexpr DWORD kExitCodeMinusOne = 0xFFFFFFFF;

// ---- The cursor ----------------------------------------------------------------------------

POINT cursorPos() {
    POINT p = {0, 0};
    GetCursorPos(&p);
    return p;
}

bool cursorShown() {
    CURSORINFO info = {};
    info.cbSize = sizeof(info);
    return GetCursorInfo(&info) && info.hCursor != nullptr && (info.flags & CURSOR_SHOWING) != 0;
}

POINT screenCentre() {
    const RECT box = screenClipBox();
    return POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}

// ---- Saver windows -------------------------------------------------------------------------

struct SaverWindowCount {
    const char* title;
    int count;
};

BOOL CALLBACK countSaverWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<SaverWindowCount*>(param);
    char name[64] = {}, text[64] = {};
    GetClassNameA(window, name, sizeof(name));
    GetWindowTextA(window, text, sizeof(text));
    if (std::strcmp(name, saverClass) == 0 && std::strcmp(text, search->title) == 0)
        ++search->count;
    return TRUE;
}

// Full-screen saver windows of every process.
int fullScreenSaverCount() {
    SaverWindowCount search = {fullScreenTitle, 0};
    EnumWindows(countSaverWindow, reinterpret_cast<LPARAM>(&search));
    return search.count;
}

// Waits for the full-screen window and for the saver to have taken the foreground, so keys
// reach it; null if no window appears.
HWND waitForFullScreenSaver(const SaverProcess& saver) {
    HWND window =
        waitForProcessWindow(saver.processId(), saverClass, fullScreenTitle, saverStartMs);
    if (window != nullptr)
        waitForForeground(window, saverExitMs); // a saver without it fails the input's checks
    // The first frames are slow; until the saver has read the X server's pointer events of its
    // new window, a late one would put the cursor back where the window appeared.
    pumpFor(kFirstFramesMs);
    return window;
}

// The cursor placed before the saver starts: its window measures movement from there.
bool placeCursor(POINT at) {
    SetCursorPos(at.x, at.y);
    pumpFor(kInputSettleMs); // the X pointer follows a little later
    const POINT now = cursorPos();
    return now.x == at.x && now.y == at.y;
}

struct FullScreenRun {
    explicit FullScreenRun(POINT cursor) : cursorPlaced(placeCursor(cursor)), saver("/s") {
        window = waitForFullScreenSaver(saver);
    }
    bool cursorPlaced;
    SaverProcess saver;
    HWND window = nullptr;
};

bool staysRunning(const SaverProcess& saver, HWND window) {
    pumpFor(kStaysRunningMs);
    return saver.running() && IsWindowVisible(window);
}

// ---- Full screen ---------------------------------------------------------------------------

TEST(SaverRolesFullScreen, CoversTheScreenTopmostAndDrawsObjectsOnBlack) {
    FullScreenRun run(screenCentre());
    ASSERT_NE(run.window, nullptr) << "no full-screen saver window";

    const LONG style = GetWindowLongA(run.window, GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & (WS_CHILD | WS_CAPTION | WS_THICKFRAME));
    EXPECT_TRUE(GetWindowLongA(run.window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT rect = {};
    GetWindowRect(run.window, &rect);
    const RECT screen = screenClipBox();
    EXPECT_TRUE(EqualRect(&rect, &screen))
        << rect.left << "," << rect.top << " " << rect.right << "x" << rect.bottom;

    pumpFor(2000); // let the objects come into view
    const PixelCounts counts = countPixels(captureScreen(screen));
    ASSERT_GT(counts.total, 0u);
    EXPECT_GT(counts.black, counts.total / 2) << "the background is black";
    EXPECT_GT(counts.coloured, 1000u) << "the objects' inner colours show";
    EXPECT_TRUE(run.saver.running());
}

TEST(SaverRolesFullScreen, EndsOnAKeyPressAndOnAMouseClick) {
    struct InputCase {
        const char* name;
        void (*send)();
    };
    const InputCase cases[] = {
        {"key", [] { pressKey(VK_SHIFT); }},
        {"click", [] { clickLeftButton(); }},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        FullScreenRun run(screenCentre());
        ASSERT_NE(run.window, nullptr);
        c.send();
        EXPECT_TRUE(exitsWith(run.saver, 0));
    }
}

// Movements add up from where the cursor was when the window was made; more than 4 pixels
// (horizontal and vertical distance added) end the saver.
TEST(SaverRolesFullScreen, EndsOnMovementOfMoreThanFourPixelsInAnySteps) {
    struct Step {
        int dx, dy;
    };
    struct MoveCase {
        std::vector<Step> steps;
        bool closes; // after the last step; a row that stays is then moved one pixel further
    };
    const MoveCase cases[] = {
        {{{4, 0}}, false},
        {{{0, -4}}, false},
        {{{3, 1}}, false},
        {{{2, 0}, {0, 2}}, false},
        {{{5, 0}}, true},
        {{{-3, -2}}, true},
        {{{2, 0}, {2, 0}, {1, 0}}, true},
    };
    const POINT start = screenCentre();
    for (const MoveCase& c : cases) {
        testing::Message steps;
        for (const Step& step : c.steps)
            steps << " (" << step.dx << "," << step.dy << ")";
        SCOPED_TRACE(steps);
        FullScreenRun run(start);
        ASSERT_TRUE(run.cursorPlaced);
        ASSERT_NE(run.window, nullptr);
        ASSERT_EQ(cursorPos().x, start.x) << "the cursor moved before the test moved it";
        ASSERT_EQ(cursorPos().y, start.y);
        POINT expected = start;
        for (const Step& step : c.steps) {
            moveCursorBy(step.dx, step.dy);
            pumpFor(kInputSettleMs);
            expected.x += step.dx;
            expected.y += step.dy;
            ASSERT_EQ(cursorPos().x, expected.x) << "the input moved the cursor elsewhere";
            ASSERT_EQ(cursorPos().y, expected.y);
        }
        if (c.closes) {
            EXPECT_TRUE(exitsWith(run.saver, 0));
            continue;
        }
        EXPECT_TRUE(staysRunning(run.saver, run.window));
        moveCursorBy(1, 0); // one more pixel is too far: the saver did see the movement
        EXPECT_TRUE(exitsWith(run.saver, 0));
    }
}

TEST(SaverRolesFullScreen, EndsWhenAnotherApplicationBecomesActive) {
    const TestWindow other("other application", WS_POPUP, POINT{0, 0}, SIZE{100, 100});
    ASSERT_NE(other.handle(), nullptr);
    FullScreenRun run(screenCentre());
    ASSERT_NE(run.window, nullptr);
    ShowWindow(other.handle(), SW_SHOW);
    SetForegroundWindow(other.handle());
    EXPECT_TRUE(exitsWith(run.saver, 0));
}

struct SystemMessage {
    const char* name;
    UINT message;
    WPARAM wordParam;
};

LRESULT sendTo(HWND window, const SystemMessage& m, LPARAM longParam = 0) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, m.message, m.wordParam, longParam, SMTO_NORMAL, saverExitMs,
                        &result);
    return static_cast<LRESULT>(result);
}

// Power events, activation and system commands sent to the real saver window. Wine's default
// procedure does nothing with SC_SCREENSAVE, SC_NEXTWINDOW or SC_PREVWINDOW, so what shows here
// is that they neither end this saver nor start another (the saver window's own test shows that
// they are dropped); a renamed saver keeps its title, by which a second start finds it.
TEST(SaverRolesFullScreen, SystemMessagesThatKeepItRunning) {
    FullScreenRun run(screenCentre());
    ASSERT_NE(run.window, nullptr);
    const SystemMessage kept[] = {
        {"power: suspend request", WM_POWER, PWR_SUSPENDREQUEST},
        {"power: resume", WM_POWER, PWR_SUSPENDRESUME},
        {"this application activated", WM_ACTIVATEAPP, TRUE},
        {"next window", WM_SYSCOMMAND, SC_NEXTWINDOW},
        {"previous window", WM_SYSCOMMAND, SC_PREVWINDOW},
        {"screen saver", WM_SYSCOMMAND, SC_SCREENSAVE},
    };
    for (const SystemMessage& m : kept) {
        SCOPED_TRACE(m.name);
        sendTo(run.window, m);
        EXPECT_TRUE(staysRunning(run.saver, run.window));
    }
    EXPECT_EQ(fullScreenSaverCount(), 1) << "no second saver started";

    const SystemMessage rename = {"rename", WM_SETTEXT, 0};
    sendTo(run.window, rename, reinterpret_cast<LPARAM>("renamed"));
    char title[64] = {};
    GetWindowTextA(run.window, title, sizeof(title));
    EXPECT_STREQ(title, fullScreenTitle);
    EXPECT_EQ(FindWindowA(saverClass, fullScreenTitle), run.window);
    EXPECT_TRUE(staysRunning(run.saver, run.window));
}

TEST(SaverRolesFullScreen, SystemMessagesThatEndIt) {
    const SystemMessage ending[] = {
        {"power broadcast: suspend", WM_POWERBROADCAST, PBT_APMSUSPEND},
        {"power broadcast: power status", WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE},
        {"power broadcast: automatic resume", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC},
        {"power: critical resume", WM_POWER, PWR_CRITICALRESUME},
        {"another application activated", WM_ACTIVATEAPP, FALSE},
        {"system close", WM_SYSCOMMAND, SC_CLOSE},
        {"displays changed", WM_DISPLAYCHANGE, 32},
    };
    for (const SystemMessage& m : ending) {
        SCOPED_TRACE(m.name);
        FullScreenRun run(screenCentre());
        ASSERT_NE(run.window, nullptr);
        sendTo(run.window, m);
        EXPECT_TRUE(exitsWith(run.saver, 0));
    }
}

TEST(SaverRolesFullScreen, SecondStartBringsTheFirstToTheFrontAndEnds) {
    FullScreenRun first(screenCentre());
    ASSERT_NE(first.window, nullptr);

    SaverProcess second("/s");
    ASSERT_TRUE(second.started());
    int mostWindows = 0;
    const DWORD begin = GetTickCount();
    while (second.running() && GetTickCount() - begin < saverExitMs) {
        mostWindows = std::max(mostWindows, fullScreenSaverCount());
        pumpFor(10);
    }
    EXPECT_TRUE(exitsWith(second, 0));
    EXPECT_EQ(mostWindows, 1) << "the second start made no window of its own";
    EXPECT_EQ(GetForegroundWindow(), first.window);
    // Had the second start taken the foreground, the first would have ended.
    EXPECT_TRUE(staysRunning(first.saver, first.window));

    pressKey(VK_SHIFT);
    EXPECT_TRUE(exitsWith(first.saver, 0));
}

TEST(SaverRolesFullScreen, AFaultEndsItWithTheFaultExitCode) {
    FullScreenRun run(screenCentre());
    ASSERT_NE(run.window, nullptr);
    ASSERT_TRUE(run.saver.injectFault());
    EXPECT_TRUE(exitsWith(run.saver, external::faultExitCode));
}

// ---- Preview -------------------------------------------------------------------------------

// Shows the arrow over the control panel and over its children that leave the cursor to it.
LRESULT CALLBACK arrowCursorProc(HWND window, UINT message, WPARAM wordParam, LPARAM longParam) {
    if (message == WM_SETCURSOR) {
        SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
        return TRUE;
    }
    return DefWindowProcA(window, message, wordParam, longParam);
}

// A top-level window of ours with the given client size, standing in for the control panel.
class PreviewParent : public TestWindow {
public:
    PreviewParent(int clientWidth, int clientHeight)
        : TestWindow("control panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, POINT{80, 80},
                     SIZE{clientWidth, clientHeight}, arrowCursorProc) {
        if (handle()) {
            SetForegroundWindow(handle());
            pumpFor(100);
        }
    }
};

HWND shownPreviewOf(HWND parent) {
    HWND child = FindWindowExA(parent, nullptr, saverClass, external::previewTitle);
    return child && IsWindowVisible(child) ? child : nullptr;
}

HWND waitForPreview(HWND parent) {
    return waitForWindow([&] { return shownPreviewOf(parent); }, saverStartMs);
}

RECT clientOnScreen(HWND window) {
    RECT client = {};
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return client;
}

std::string argumentsFor(const char* role, HWND parent) {
    return std::string(role) + " " +
           std::to_string(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parent)));
}

TEST(SaverRolesPreview, FillsTheParentsClientAreaWhateverItsSize) {
    struct SizeCase {
        const char* role;
        int width, height;
    };
    const SizeCase cases[] = {{"/p", 320, 200}, {"/p", 152, 112}, {"/l", 400, 300}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.role << " " << c.width << "x" << c.height);
        PreviewParent parent(c.width, c.height);
        ASSERT_NE(parent.handle(), nullptr);
        SaverProcess saver(argumentsFor(c.role, parent.handle()));
        HWND preview = waitForPreview(parent.handle());
        ASSERT_NE(preview, nullptr) << "no preview child";

        DWORD owner = 0;
        GetWindowThreadProcessId(preview, &owner);
        EXPECT_EQ(owner, saver.processId());
        EXPECT_TRUE(GetWindowLongA(preview, GWL_STYLE) & WS_CHILD);
        EXPECT_EQ(GetParent(preview), parent.handle());
        const RECT expected = clientOnScreen(parent.handle());
        RECT rect = {};
        GetWindowRect(preview, &rect);
        EXPECT_TRUE(EqualRect(&rect, &expected))
            << rect.left << "," << rect.top << " - " << rect.right << "," << rect.bottom;

        parent.destroy();
        EXPECT_TRUE(exitsWith(saver, 0));
    }
}

TEST(SaverRolesPreview, IgnoresInputAndEndsWithItsParent) {
    PreviewParent parent(320, 200);
    ASSERT_NE(parent.handle(), nullptr);
    const RECT area = clientOnScreen(parent.handle());
    SetCursorPos(area.left + 20, area.top + 20);
    SaverProcess saver(argumentsFor("/p", parent.handle()));
    HWND preview = waitForPreview(parent.handle());
    ASSERT_NE(preview, nullptr);

    moveCursorBy(100, 60);
    pumpFor(kInputSettleMs);
    clickLeftButton();
    pressKey(VK_SHIFT);
    // Keys go to the focus window, which is ours; these reach the child itself.
    PostMessageA(preview, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageA(preview, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_TRUE(staysRunning(saver, preview));

    parent.destroy();
    EXPECT_TRUE(exitsWith(saver, 0));
}

// The cursor over a preview stays the control panel's: only the full-screen saver hides it. It
// is looked at before the mouse moves too: a preview that hid it as it was made or painted would
// leave the control panel without a cursor until the next movement put the arrow back.
TEST(SaverRolesPreview, LeavesTheCursorShown) {
    PreviewParent parent(320, 200);
    ASSERT_NE(parent.handle(), nullptr);
    const RECT area = clientOnScreen(parent.handle());
    SetCursorPos(area.left + 40, area.top + 40);
    pumpFor(kInputSettleMs);
    ASSERT_TRUE(cursorShown()) << "the control panel shows its arrow";
    SaverProcess saver(argumentsFor("/p", parent.handle()));
    HWND preview = waitForPreview(parent.handle());
    ASSERT_NE(preview, nullptr);
    pumpFor(kFirstFramesMs); // made, shown and drawing on its timer
    EXPECT_TRUE(cursorShown()) << "once the preview is made";
    InvalidateRect(preview, nullptr, FALSE);
    pumpFor(kInputSettleMs);
    EXPECT_TRUE(cursorShown()) << "once the preview has painted";
    moveCursorBy(10, 10);
    pumpFor(kInputSettleMs);
    EXPECT_TRUE(cursorShown()) << "with the mouse moved over the preview";
    parent.destroy();
    EXPECT_TRUE(exitsWith(saver, 0));
}

// A control panel that dies without destroying its windows (its process is ended) leaves no
// preview behind: the preview notices that its parent is gone and ends.
TEST(SaverRolesPreview, EndsWhenItsParentsProcessIsKilled) {
    SaverProcess panel("", PREVIEW_PARENT_PATH);
    ASSERT_TRUE(panel.started());
    HWND parent =
        waitForProcessWindow(panel.processId(), preview_parent::windowClass, nullptr, saverStartMs);
    ASSERT_NE(parent, nullptr);
    SaverProcess saver(argumentsFor("/p", parent));
    ASSERT_NE(waitForPreview(parent), nullptr);

    ASSERT_TRUE(TerminateProcess(panel.processHandle(), 0));
    EXPECT_TRUE(exitsWith(saver, 0));
}

// ---- Roles without a window ----------------------------------------------------------------

// The desktop is a window, but no preview parent: a preview in it would cover the whole screen
// with nothing to end it.
TEST(SaverRolesWithoutWindow, EndAtOnceWithMinusOne) {
    const HWND notAWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(12345678));
    ASSERT_FALSE(IsWindow(notAWindow));
    const std::string arguments[] = {
        "/p", "/p 0", "/p 12345678", argumentsFor("/p", GetDesktopWindow()), "/a 1234", "/x"};
    for (const std::string& args : arguments) {
        SCOPED_TRACE(args);
        SaverProcess saver(args);
        ASSERT_TRUE(saver.started());
        EXPECT_TRUE(exitsWith(saver, kExitCodeMinusOne));
    }
}

} // namespace
