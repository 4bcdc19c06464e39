// The full-screen saver's input rules as plain functions: which messages end it, how far the
// mouse may move, which system commands it drops (Wine's default procedure ignores those, so
// only this shows that they are dropped rather than passed on).
#include <gtest/gtest.h>

#include "saverhost/input_rules.h"

namespace {

TEST(InputRules, KeysAndButtonsEndTheSaverAndMovementCountsAsInput) {
    struct Case {
        UINT message;
        bool press, input;
    };
    const Case cases[] = {
        {WM_KEYDOWN, true, true},         {WM_SYSKEYDOWN, true, true},
        {WM_LBUTTONDOWN, true, true},     {WM_RBUTTONDOWN, true, true},
        {WM_MBUTTONDOWN, true, true},     {WM_MOUSEMOVE, false, true},
        {WM_KEYUP, false, false},         {WM_LBUTTONUP, false, false},
        {WM_CHAR, false, false},          {WM_MOUSEWHEEL, false, false},
        {WM_LBUTTONDBLCLK, false, false}, {WM_SETCURSOR, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isKeyOrButtonPress(c.message), c.press) << std::hex << c.message;
        EXPECT_EQ(isCloseOnInputMessage(c.message), c.input) << std::hex << c.message;
    }
}

TEST(InputRules, MovementOfMoreThanFourPixelsInBothDirectionsAddedIsTooFar) {
    struct Case {
        LONG dx, dy;
        bool tooFar;
    };
    const Case cases[] = {
        {0, 0, false}, {4, 0, false},  {0, -4, false}, {3, 1, false},     {-2, 2, false},
        {5, 0, true},  {-3, -2, true}, {0, 5, true},   {100000, 0, true}, {-40000, 40000, true},
    };
    const POINT from = {640, 512};
    for (const Case& c : cases) {
        const POINT to = {from.x + c.dx, from.y + c.dy};
        EXPECT_EQ(movedTooFar(from, to), c.tooFar) << c.dx << "," << c.dy;
    }
}

TEST(InputRules, WindowSwitchingAndSaverStartsAreDroppedWholeValuesOnly) {
    struct Case {
        WPARAM command;
        bool dropped;
    };
    const Case cases[] = {
        {SC_NEXTWINDOW, true},      {SC_PREVWINDOW, true}, {SC_SCREENSAVE, true},
        {SC_SCREENSAVE | 1, false}, // the low four bits are not masked off
        {SC_NEXTWINDOW | 2, false}, {SC_CLOSE, false},     {SC_MINIMIZE, false},
        {SC_KEYMENU, false},        {SC_TASKLIST, false},  {SC_MONITORPOWER, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isDroppedSystemCommand(c.command), c.dropped) << std::hex << c.command;
}

} // namespace
