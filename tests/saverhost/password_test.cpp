// The saver password handling of the Windows 95/98/Me family, end to end: a copy of the saver
// runs beside stand-ins for the system's password libraries, with Wine told to report Windows 98
// to that program.
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/saverhost/fixtures/password_record.h"
#include "tests/support/saver_process.h"

namespace {

constexpr DWORD saverStartTimeoutMs = 20000;
constexpr DWORD exitTimeoutMs = 10000;
constexpr DWORD recordTimeoutMs = 5000;
constexpr DWORD passwordPauseMs = 200; // no second check this soon after one ended
constexpr DWORD settleMs = 150;        // time for queued input to reach the saver
constexpr WORD anyKey = VK_SHIFT;
constexpr DWORD_PTR noAnswer = 0xFFFF;
constexpr DWORD faultExitCode = 3;

constexpr const char* appDefaultsPath = "Software\\Wine\\AppDefaults\\quellmara.scr";
constexpr const char* dllOverridesPath = "Software\\Wine\\AppDefaults\\quellmara.scr\\DllOverrides";
constexpr const char* desktopPath = "Control Panel\\Desktop";
constexpr const char* usePasswordName = "ScreenSaveUsePassword";
constexpr const char* saverClass = "WindowsScreenSaverClass";
constexpr const char* saverTitle = "Screen Saver";

// One registry value of the current user, set for the length of a test; what was there before
// (or its absence, and a key that did not exist) is put back at the end.
class ScopedRegistryValue {
public:
    ScopedRegistryValue(const char* path, const char* name) : path_(path), name_(name) {
        DWORD disposition = 0;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                            &key_, &disposition) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        createdKey_ = disposition == REG_CREATED_NEW_KEY;
        DWORD size = 0;
        hadValue_ =
            RegQueryValueExA(key_, name, nullptr, &oldType_, nullptr, &size) == ERROR_SUCCESS;
        if (hadValue_) {
            oldData_.resize(size);
            hadValue_ = RegQueryValueExA(key_, name, nullptr, &oldType_, oldData_.data(), &size) ==
                        ERROR_SUCCESS;
        }
    }
    ~ScopedRegistryValue() {
        if (key_ == nullptr)
            return;
        if (hadValue_)
            RegSetValueExA(key_, name_, 0, oldType_, oldData_.data(),
                           static_cast<DWORD>(oldData_.size()));
        else
            RegDeleteValueA(key_, name_);
        RegCloseKey(key_);
        if (createdKey_)
            RegDeleteKeyA(HKEY_CURRENT_USER, path_);
    }
    ScopedRegistryValue(const ScopedRegistryValue&) = delete;
    ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;

    bool setText(const char* text) {
        return key_ && RegSetValueExA(key_, name_, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                      static_cast<DWORD>(lstrlenA(text) + 1)) == ERROR_SUCCESS;
    }
    bool setNumber(DWORD value) {
        return key_ &&
               RegSetValueExA(key_, name_, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                              sizeof(value)) == ERROR_SUCCESS;
    }
    bool remove() {
        if (key_ == nullptr)
            return false;
        const LONG result = RegDeleteValueA(key_, name_);
        return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
    }

private:
    const char* path_;
    const char* name_;
    HKEY key_ = nullptr;
    bool createdKey_ = false;
    bool hadValue_ = false;
    DWORD oldType_ = 0;
    std::vector<BYTE> oldData_;
};

template <typename Condition> bool waitUntil(Condition condition, DWORD timeoutMs) {
    const DWORD begin = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - begin >= timeoutMs)
            return false;
        pumpFor(10);
    }
    return true;
}

// What the system believes, asked from a fresh process: a process keeps its first answer.
int systemSaysSaverRuns() {
    SaverProcess probe("", std::string(PASSWORD_FIXTURE_DIR) + "\\saver_running_probe.exe");
    DWORD answer = 0;
    return probe.waitForExit(exitTimeoutMs, answer) ? static_cast<int>(answer) : -1;
}

// A saver killed by an earlier failed run would leave the system believing one runs.
void tellSystemNoSaverRuns() {
    BOOL previous = FALSE;
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, &previous, 0);
}

uint64_t record(const char* name) { return password_record::readNumber(name); }

void clearRecord() { RegDeleteKeyA(HKEY_CURRENT_USER, password_record::keyPath); }

// Real key presses through the system's input queue; they reach the foreground window.
bool pressKeys(int count) {
    std::vector<INPUT> inputs;
    for (int i = 0; i < count; ++i) {
        INPUT down = {};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = anyKey;
        INPUT up = down;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(down);
        inputs.push_back(up);
    }
    const UINT sent =
        SendInput(static_cast<UINT>(inputs.size()), inputs.data(), static_cast<int>(sizeof(INPUT)));
    return sent == inputs.size();
}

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
        // Wine's own mpr.dll would otherwise win over the stand-in beside the saver.
        ASSERT_TRUE(mprOverride_.setText("native"));
        clearRecord();
        tellSystemNoSaverRuns();
    }
    void TearDown() override {
        clearRecord();
        tellSystemNoSaverRuns();
    }

    // The full-screen window of the saver, once it holds the foreground and so gets the input.
    HWND waitForSaverWindow(const SaverProcess& saver) {
        HWND window =
            waitForProcessWindow(saver.processId(), saverClass, saverTitle, saverStartTimeoutMs);
        if (window == nullptr)
            return nullptr;
        const bool foreground =
            waitUntil([&] { return GetForegroundWindow() == window; }, saverStartTimeoutMs);
        return foreground ? window : nullptr;
    }

    SaverFolder folder_{"password",
                        {{std::string(PASSWORD_FIXTURE_DIR) + "\\PASSWORD.CPL", "PASSWORD.CPL"},
                         {std::string(PASSWORD_FIXTURE_DIR) + "\\MPR.DLL", "MPR.DLL"}}};
    ScopedRegistryValue version_{appDefaultsPath, "Version"};
    ScopedRegistryValue mprOverride_{dllOverridesPath, "mpr"};
    ScopedRegistryValue usePassword_{desktopPath, usePasswordName};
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
    ASSERT_TRUE(saver.waitForExit(exitTimeoutMs, exitCode));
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
    password_record::writeNumber(password_record::answer, 0);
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
    password_record::writeNumber(password_record::answer, 1);
    ASSERT_TRUE(pressKeys(1));
    DWORD exitCode = 1;
    ASSERT_TRUE(saver.waitForExit(exitTimeoutMs, exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(record(password_record::verifyCalls), 2u);
    EXPECT_EQ(systemSaysSaverRuns(), 0);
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
    ASSERT_TRUE(saver.waitForExit(exitTimeoutMs, exitCode));
    EXPECT_EQ(exitCode, faultExitCode);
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
    password_record::writeNumber(password_record::answer, 1);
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
    ASSERT_TRUE(saver.waitForExit(exitTimeoutMs, exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(record(password_record::verifyCalls), c.expectedChecks);
}

INSTANTIATE_TEST_SUITE_P(Guard, PasswordAutoPlay,
                         ::testing::Values(AutoPlayCase{"Guarded", 1, 1, 1},
                                           AutoPlayCase{"Unguarded", 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The password-change role hands the system's service the saver's key and an owner: the named
// window when it is one, else the foreground window.
LRESULT CALLBACK plainWindowProc(HWND window, UINT message, WPARAM wordParam, LPARAM longParam) {
    return DefWindowProcA(window, message, wordParam, longParam);
}

class TestWindow {
public:
    TestWindow(const char* title, DWORD style) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = plainWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = className;
        RegisterClassA(&wc); // fails harmlessly for the second window
        window_ = CreateWindowExA(0, className, title, style, 50, 50, 300, 200, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    }
    ~TestWindow() {
        if (window_)
            DestroyWindow(window_);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    HWND handle() const { return window_; }

private:
    static constexpr const char* className = "QuellmaraPasswordTestWindow";
    HWND window_ = nullptr;
};

struct ChangeCase {
    const char* name;
    bool nameTheOtherWindow; // else the command line names no window
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class PasswordChange : public Win98SaverTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(PasswordChange, CallsTheServiceWithTheSaverKeyAndOwner) {
    // The named window stays hidden: without a window manager Wine waits 2 s for a shown one to go.
    TestWindow foreground("foreground", WS_POPUP | WS_VISIBLE);
    TestWindow other("other", WS_POPUP);
    ASSERT_NE(foreground.handle(), nullptr);
    ASSERT_NE(other.handle(), nullptr);
    SetForegroundWindow(foreground.handle());
    ASSERT_TRUE(
        waitUntil([&] { return GetForegroundWindow() == foreground.handle(); }, recordTimeoutMs));

    const uint32_t notAWindow = 1234;
    ASSERT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(notAWindow))));
    const bool named = GetParam().nameTheOtherWindow;
    const uint64_t number = named ? password_record::handleNumber(other.handle()) : notAWindow;
    SaverProcess saver("/a " + std::to_string(number), folder_.saverPath());
    ASSERT_TRUE(saver.started());
    DWORD exitCode = 1;
    ASSERT_TRUE(saver.waitForExit(exitTimeoutMs, exitCode));
    EXPECT_EQ(exitCode, 0u);

    EXPECT_EQ(record(password_record::changeCalls), 1u);
    EXPECT_EQ(password_record::readText(password_record::changeKey), "SCRSAVE");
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
