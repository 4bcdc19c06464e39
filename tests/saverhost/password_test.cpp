// The saver password handling of the Windows 95/98/Me family, end to end: a copy of the saver
// runs beside stand-ins for the system's password libraries, with Wine told to report Windows 98
// to that program.
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>

#include "tests/saverhost/fixtures/password_record.h"
#include "tests/support/desktop_input.h"
#include "tests/support/external_names.h"
#include "tests/support/saver_process.h"
#include "tests/support/scoped_registry.h"
#include "tests/support/test_window.h"
#include "tests/support/waiting.h"

namespace {

constexpr DWORD recordTimeoutMs = 5000;
constexpr DWORD passwordPauseMs = 200; // no second check this soon after one ended
constexpr DWORD settleMs = 150;        // time for queued input to reach the saver
constexpr DWORD firstFramesMs = 1000;  // until the saver has read its new window's pointer events
constexpr DWORD staysRunningMs = 700;  // a saver still running this long after input kept going
constexpr WORD anyKey = VK_SHIFT;
constexpr DWORD_PTR noAnswer = 0xFFFF;

// What the system believes, asked from a fresh process: a process keeps its first answer.
int systemSaysSaverRuns() {
    SaverProcess probe("", std::string(PASSWORD_FIXTURE_DIR) + "\\saver_running_probe.exe");
    DWORD answer = 0;
    return probe.waitForExit(saverExitMs, answer) ? static_cast<int>(answer) : -1;
}

// A saver killed by an earlier failed run would leave the system believing one runs.
void tellSystemNoSaverRuns() {
    BOOL previous = FALSE;
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, &previous, 0);
}

uint64_t record(const char* name) { return password_record::record.readNumber(name); }

void clearRecord() { password_record::record.clear(); }

// Real key presses, queued at once; they reach the foreground window.
bool pressKeys(int count) { return pressKey(anyKey, count); }

bool cursorHidden() {
    CURSORINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetCursorInfo(&info))
        return false;
    return info.hCursor == nullptr || (info.flags & CURSOR_SHOWING) == 0;
}

// Every test runs a copy of the saver that Wine presents as running on Windows 98.
class Win98SaverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.ready()) << "saver and stand-ins not copied";
        ASSERT_TRUE(version_.setText("win98"));
        ASSERT_TRUE(mprOverride_.set());
        clearRecord();
        tellSystemNoSaverRuns();
    }
    void TearDown() override {
        clearRecord();
        tellSystemNoSaverRuns();
    }

    // The full-screen window of the saver, once it holds the foreground and so gets the input.
    HWND waitForSaverWindow(const SaverProcess& saver) {
        HWND window = waitForProcessWindow(saver.processId(), external::saverClass,
                                           external::fullScreenTitle, saverStartMs);
        if (window == nullptr)
            return nullptr;
        return waitForForeground(window, saverStartMs) ? window : nullptr;
    }

    SaverFolder folder_{"password",
                        {{std::string(PASSWORD_FIXTURE_DIR) + "\\PASSWORD.CPL", "PASSWORD.CPL"},
                         {std::string(PASSWORD_FIXTURE_DIR) + "\\MPR.DLL", "MPR.DLL"}}};
    ScopedRegistryValue version_{HKEY_CURRENT_USER, external::wineAppDefaultsKey,
                                 external::wineVersionValue};
    // Wine's own mpr.dll would otherwise win over the stand-in beside the saver.
    ScopedDllOverride mprOverride_{"mpr", "native"};
    ScopedRegistryValue usePassword_{HKEY_CURRENT_USER, external::desktopKey,
                                     external::usePasswordValue};
};

// Without a password in force the first key ends the saver, and the verifier is never loaded.
struct UnguardedCase {
    const char* name;
    bool valuePresent;
};

void PrintTo(const UnguardedCase& c, std::ostream* os) { *os << c.name; }

class PasswordFreeSaver : public Win98SaverTest,
                          public ::testing::WithParamInterface<UnguardedCase> {};

TEST_P(PasswordFreeSaver, FirstKeyClosesWithoutLoadingTheVerifier) {
    if (GetParam().valuePresent)
        ASSERT_TRUE(usePassword_.setNumber(0));
    else
        ASSERT_TRUE(usePassword_.remove());
    SaverProcess saver("/s", folder_.saverPath());
    ASSERT_TRUE(saver.started());
    ASSERT_NE(waitForSaverWindow(saver), nullptr);
    EXPECT_EQ(systemSaysSaverRuns(), 0);

    ASSERT_TRUE(pressKeys(1));
    DWORD exitCode = 1;
    ASSERT_TRUE(saver.waitForExit(saverExitMs, exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(record(password_record::verifierLoads), 0u);
    EXPECT_EQ(record(password_record::verifyCalls), 0u);
}

INSTANTIATE_TEST_SUITE_P(Values, PasswordFreeSaver,
                         ::testing::Values(UnguardedCase{"ValueMissing", false},
                                           UnguardedCase{"ValueZero", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a password in force: a wrong answer keeps the saver, a close soon after is refused
// without asking again, and the right answer ends it.
class PasswordGuardedSaver : public Win98SaverTest {};

TEST_F(PasswordGuardedSaver, WrongAnswerKeepsItRightAnswerEndsIt) {
    ASSERT_TRUE(usePassword_.setNumber(1));
    password_record::record.writeNumber(password_record::answer, 0);
    SaverProcess saver("/s", folder_.saverPath());
    ASSERT_TRUE(saver.started());
    HWND window = waitForSaverWindow(saver);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(record(password_record::verifierLoads), 1u);
    EXPECT_EQ(record(password_record::verifyCalls), 0u);
    EXPECT_EQ(systemSaysSaverRuns(), 1);

    // The second key is handled right after the first check ends.
    ASSERT_TRUE(pressKeys(2));
    ASSERT_TRUE(
        waitUntil([] { return record(password_record::verifyEndTick) != 0; }, recordTimeoutMs));
    pumpFor(settleMs);
    EXPECT_EQ(record(password_record::verifyCalls), 1u);
    EXPECT_EQ(record(password_record::verifyOwner), password_record::handleNumber(window));
    EXPECT_TRUE(saver.running());
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(cursorHidden());

    // Past the pause a key asks again; the right answer ends the saver.
    const DWORD firstEnd = static_cast<DWORD>(record(password_record::verifyEndTick));
    ASSERT_TRUE(waitUntil([&] { return GetTickCount() - firstEnd > passwordPauseMs + settleMs; },
                          recordTimeoutMs));
    password_record::record.writeNumber(password_record::answer, 1);
    ASSERT_TRUE(pressKeys(1));
    DWORD exitCode = 1;
    ASSERT_TRUE(saver.waitForExit(saverExitMs, exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(record(password_record::verifyCalls), 2u);
    EXPECT_EQ(systemSaysSaverRuns(), 0);
}

// A close refused by the password restarts the movement count: the next close needs more than 4
// pixels of movement from where the cursor was at the refusal, not from where the saver began.
TEST_F(PasswordGuardedSaver, MovementAfterARefusedCloseCountsFromTheRefusal) {
    ASSERT_TRUE(usePassword_.setNumber(1));
    password_record::record.writeNumber(password_record::answer, 0);
    ASSERT_TRUE(moveCursorTo(POINT{400, 300}));
    pumpFor(settleMs);
    SaverProcess saver("/s", folder_.saverPath());
    ASSERT_TRUE(saver.started());
    ASSERT_NE(waitForSaverWindow(saver), nullptr);
    pumpFor(firstFramesMs);

    ASSERT_TRUE(moveCursorBy(3, 0)); // within 4 of where the saver began: no close
    pumpFor(settleMs);
    ASSERT_EQ(record(password_record::verifyCalls), 0u);
    ASSERT_TRUE(pressKeys(1)); // a close the wrong answer refuses
    ASSERT_TRUE(
        waitUntil([] { return record(password_record::verifyEndTick) != 0; }, recordTimeoutMs));
    const DWORD refused = static_cast<DWORD>(record(password_record::verifyEndTick));
    password_record::record.writeNumber(password_record::answer, 1);
    ASSERT_TRUE(waitUntil([&] { return GetTickCount() - refused > passwordPauseMs + settleMs; },
                          recordTimeoutMs));

    ASSERT_TRUE(moveCursorBy(3, 0)); // 6 from the start, 3 from the refusal
    pumpFor(staysRunningMs);
    EXPECT_EQ(record(password_record::verifyCalls), 1u);
    EXPECT_TRUE(saver.running());
    ASSERT_TRUE(moveCursorBy(2, 0)); // 5 from the refusal
    DWORD exitCode = 1;
    ASSERT_TRUE(saver.waitForExit(saverExitMs, exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(record(password_record::verifyCalls), 2u);
}

// A second start finds the first saver and brings it back to the front, here from behind another
// window whose activation the password kept from ending it.
TEST_F(PasswordGuardedSaver, SecondStartBringsTheFirstBackToTheFront) {
    ASSERT_TRUE(usePassword_.setNumber(1));
    password_record::record.writeNumber(password_record::answer, 0);
    SaverProcess first("/s", folder_.saverPath());
    ASSERT_TRUE(first.started());
    HWND window = waitForSaverWindow(first);
    ASSERT_NE(window, nullptr);

    const TestWindow other("other", WS_POPUP | WS_VISIBLE, POINT{0, 0}, SIZE{100, 100});
    ASSERT_NE(other.handle(), nullptr);
    ASSERT_TRUE(bringToFront(other.handle(), recordTimeoutMs));
    ASSERT_TRUE(
        waitUntil([] { return record(password_record::verifyEndTick) != 0; }, recordTimeoutMs));
    pumpFor(settleMs);
    ASSERT_TRUE(first.running()) << "the refused close keeps the first saver";
    ASSERT_EQ(GetForegroundWindow(), other.handle());

    SaverProcess second("/s", folder_.saverPath());
    ASSERT_TRUE(second.started());
    DWORD exitCode = 1;
    ASSERT_TRUE(second.waitForExit(saverExitMs, exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_TRUE(waitForForeground(window, saverExitMs)) << "the first saver is not in front";

    password_record::record.writeNumber(password_record::answer, 1);
    pumpFor(passwordPauseMs + settleMs);
    ASSERT_TRUE(pressKeys(1));
    ASSERT_TRUE(first.waitForExit(saverExitMs, exitCode));
    EXPECT_EQ(exitCode, 0u);
}

// A fault that nothing in the saver catches ends it with the fault exit code, and the system no
// longer believes a saver runs.
TEST_F(PasswordGuardedSaver, AFaultClearsTheRunningStateAndEndsTheSaver) {
    ASSERT_TRUE(usePassword_.setNumber(1));
    SaverProcess saver("/s", folder_.saverPath());
    ASSERT_TRUE(saver.started());
    ASSERT_NE(waitForSaverWindow(saver), nullptr);
    ASSERT_EQ(systemSaysSaverRuns(), 1);

    ASSERT_TRUE(saver.injectFault());
    DWORD exitCode = 0;
    ASSERT_TRUE(saver.waitForExit(saverExitMs, exitCode));
    EXPECT_EQ(exitCode, external::faultExitCode);
    EXPECT_EQ(systemSaysSaverRuns(), 0);
}

// The AutoPlay question is refused while a password guards the saver, allowed otherwise; either
// way the saver moves to close.
struct AutoPlayCase {
    const char* name;
    DWORD usePassword;
    LRESULT expectedAnswer;
    uint64_t expectedChecks;
};

void PrintTo(const AutoPlayCase& c, std::ostream* os) { *os << c.name; }

class PasswordAutoPlay : public Win98SaverTest,
                         public ::testing::WithParamInterface<AutoPlayCase> {};

TEST_P(PasswordAutoPlay, AnswersAndCloses) {
    const AutoPlayCase& c = GetParam();
    ASSERT_TRUE(usePassword_.setNumber(c.usePassword));
    password_record::record.writeNumber(password_record::answer, 1);
    SaverProcess saver("/s", folder_.saverPath());
    ASSERT_TRUE(saver.started());
    HWND window = waitForSaverWindow(saver);
    ASSERT_NE(window, nullptr);

    const UINT autoPlay = RegisterWindowMessageA("QueryCancelAutoPlay");
    ASSERT_NE(autoPlay, 0u);
    DWORD_PTR answer = noAnswer;
    ASSERT_NE(
        SendMessageTimeoutA(window, autoPlay, 0, 0, SMTO_ABORTIFHUNG, recordTimeoutMs, &answer), 0);
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(c.expectedAnswer));
    DWORD exitCode = 1;
    ASSERT_TRUE(saver.waitForExit(saverExitMs, exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(record(password_record::verifyCalls), c.expectedChecks);
}

INSTANTIATE_TEST_SUITE_P(Guard, PasswordAutoPlay,
                         ::testing::Values(AutoPlayCase{"Guarded", 1, 1, 1},
                                           AutoPlayCase{"Unguarded", 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The password-change role hands the system's service the saver's key and an owner: the named
// window when it is one, else the foreground window.
struct ChangeCase {
    const char* name;
    bool nameTheOtherWindow; // else the command line names no window
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class PasswordChange : public Win98SaverTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(PasswordChange, CallsTheServiceWithTheSaverKeyAndOwner) {
    // The named window stays hidden: without a window manager Wine waits 2 s for a shown one to go.
    const POINT at = {50, 50};
    const SIZE size = {300, 200};
    const TestWindow foreground("foreground", WS_POPUP | WS_VISIBLE, at, size);
    const TestWindow other("other", WS_POPUP, at, size);
    ASSERT_NE(foreground.handle(), nullptr);
    ASSERT_NE(other.handle(), nullptr);
    ASSERT_TRUE(bringToFront(foreground.handle(), recordTimeoutMs));

    const uint32_t notAWindow = 1234;
    ASSERT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(notAWindow))));
    const bool named = GetParam().nameTheOtherWindow;
    const uint64_t number = named ? password_record::handleNumber(other.handle()) : notAWindow;
    SaverProcess saver("/a " + std::to_string(number), folder_.saverPath());
    ASSERT_TRUE(saver.started());
    DWORD exitCode = 1;
    ASSERT_TRUE(saver.waitForExit(saverExitMs, exitCode));
    EXPECT_EQ(exitCode, 0u);

    EXPECT_EQ(record(password_record::changeCalls), 1u);
    EXPECT_EQ(password_record::record.readText(password_record::changeKey), "SCRSAVE");
    const HWND expectedOwner = named ? other.handle() : foreground.handle();
    EXPECT_EQ(record(password_record::changeOwner), password_record::handleNumber(expectedOwner));
    EXPECT_EQ(record(password_record::changeArg3), 0u);
    EXPECT_EQ(record(password_record::changeArg4), 0u);
}

INSTANTIATE_TEST_SUITE_P(Owner, PasswordChange,
                         ::testing::Values(ChangeCase{"NamedWindow", true},
                                           ChangeCase{"NotAWindow", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
