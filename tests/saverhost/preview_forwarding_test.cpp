// Help and context-menu requests in the preview reach the control panel window that holds it,
// with the help record still readable when the parent handles it.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/support/external_names.h"
#include "tests/support/saver_process.h"
#include "tests/support/test_window.h"
#include "tests/support/waiting.h"

namespace {

// Checks that a preview child passes WM_HELP and WM_CONTEXTMENU on to its parent. The test makes
// the parent window, starts the saver with that window's handle, sends both messages to the
// preview child and then compares what came back. parentProc records each arrival in the two
// globals, which the test reads once both counts have moved or the wait has run out.
struct Received {
    UINT message = 0;
    WPARAM wordParam = 0;
    LPARAM longParam = 0;
    HELPINFO help = {};
    int count = 0;
};
Received helpSeen, menuSeen;

LRESULT CALLBACK parentProc(HWND window, UINT message, WPARAM wordParam, LPARAM longParam) {
    if (message == WM_HELP) {
        helpSeen.message = message;
        helpSeen.wordParam = wordParam;
        helpSeen.longParam = longParam;
        // The pointer is good only while this message is being handled, so the record is copied
        // now for the later checks.
        if (longParam != 0)
            helpSeen.help = *reinterpret_cast<const HELPINFO*>(longParam);
        ++helpSeen.count;
        return TRUE;
    }
    if (message == WM_CONTEXTMENU) {
        menuSeen.message = message;
        menuSeen.wordParam = wordParam;
        menuSeen.longParam = longParam;
        ++menuSeen.count;
        return 0;
    }
    return DefWindowProcA(window, message, wordParam, longParam);
}

TEST(PreviewForwarding, HelpAndContextMenuGoToTheParentWithTheParentsHandle) {
    TestWindow parentWindow("parent", WS_POPUP | WS_VISIBLE, POINT{40, 40}, SIZE{240, 160},
                            parentProc);
    HWND parent = parentWindow.handle();
    ASSERT_NE(parent, nullptr);
    SaverProcess saver("/p " + std::to_string(reinterpret_cast<uintptr_t>(parent)));
    ASSERT_TRUE(saver.started());
    const HWND preview = waitForWindow(
        [&] {
            return FindWindowExA(parent, nullptr, external::saverClass, external::previewTitle);
        },
        saverStartMs);
    ASSERT_NE(preview, nullptr);

    // Recognisable values, so a zeroed or wrong record can't pass the comparisons below.
    HELPINFO info = {};
    info.cbSize = sizeof(info);
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = 4711;
    info.dwContextId = 99;
    info.MousePos = POINT{12, 34};
    DWORD_PTR answer = 0;
    // Sent without waiting on our own reply: the saver's forward comes back to this thread.
    SendMessageTimeoutA(preview, WM_HELP, 0, reinterpret_cast<LPARAM>(&info), SMTO_NORMAL, 5000,
                        &answer);
    PostMessageA(preview, WM_CONTEXTMENU, 0, MAKELPARAM(70, 80));
    constexpr DWORD deliveryMs = 2000;
    waitUntil([] { return helpSeen.count != 0 && menuSeen.count != 0; }, deliveryMs);

    EXPECT_EQ(answer, 1u) << "the preview answers 1";
    ASSERT_EQ(helpSeen.count, 1);
    // The message went out with 0 here, so the parent's handle shows that the word parameter was
    // replaced on the way.
    EXPECT_EQ(helpSeen.wordParam, reinterpret_cast<WPARAM>(parent));
    ASSERT_NE(helpSeen.longParam, 0);
    EXPECT_EQ(helpSeen.help.cbSize, sizeof(HELPINFO)) << "the help record was readable";
    EXPECT_EQ(helpSeen.help.iCtrlId, 4711);
    EXPECT_EQ(helpSeen.help.dwContextId, 99u);
    ASSERT_EQ(menuSeen.count, 1);
    EXPECT_EQ(menuSeen.wordParam, reinterpret_cast<WPARAM>(parent));
    // x is in the low word and y in the high word: 80 * 65536 + 70 = 5242950.
    EXPECT_EQ(menuSeen.longParam, MAKELPARAM(70, 80));

    parentWindow.destroy();
    // Starts at 1 so that an exit code never filled in can't pass for 0.
    DWORD exitCode = 1;
    EXPECT_TRUE(saver.waitForExit(saverExitMs, exitCode));
    EXPECT_EQ(exitCode, 0u);
}

} // namespace
