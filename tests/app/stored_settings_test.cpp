// The stored settings are in force before the saver's first window: a child program built on
// the application object reports what its static construction loaded.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/support/external_names.h"
#include "tests/support/raw_registry.h"

namespace {

// Each test puts a registry state in place, runs the probe as a separate process and compares its
// one line of output with an exact string. The registry under HKEY_CURRENT_USER is the only
// channel into the child, and a pipe is the only one back. The fixture deletes the whole key
// before and after each test, so tests sharing it must not run at the same time. The probe's
// executable must lie in the test program's own folder.
std::string probePath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    folder.resize(folder.find_last_of('\\') + 1);
    return folder + "settings_probe.exe";
}

// Runs the probe and returns what it printed.
std::string runProbe() {
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    // Failures come back as text too, which no expected string equals, so the calling test fails
    // and shows the reason.
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return "no pipe";
    // Only the write end may pass to the child; the handles were both created inheritable.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION child = {};
    std::string commandLine = "\"" + probePath() + "\"";
    const BOOL started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &child);
    // The child now holds its own copy. While this one stayed open, ReadFile would never see the
    // pipe's end and the loop below would hang.
    CloseHandle(writeEnd);
    std::string output;
    if (started) {
        char chunk[256];
        DWORD got = 0;
        while (ReadFile(readEnd, chunk, sizeof(chunk), &got, nullptr) && got > 0)
            output.append(chunk, got);
        // Waiting comes after reading: a child blocked on a full pipe could not exit.
        WaitForSingleObject(child.hProcess, 30000);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    } else {
        output = "not started";
    }
    CloseHandle(readEnd);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}

bool settingsKeyExists() { return keyExists(HKEY_CURRENT_USER, external::settingsKey); }

bool store(const char* name, const void* bytes, size_t size) {
    return setRaw(HKEY_CURRENT_USER, external::settingsKey, name, REG_BINARY, bytesOf(bytes, size));
}

class StoredSettings : public testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, external::makerKey); }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, external::makerKey); }
};

TEST_F(StoredSettings, AFreshUserGetsTheDefaultsAndNoKeyIsCreated) {
    ASSERT_FALSE(settingsKeyExists());
    // Bytes appear in memory order, lowest first: 03000000 is count 3, 0B000000 shape index 11,
    // 0000C03F velocity 1.5 and 6666663F usage 0.9. The final 0 means no rebuild is pending.
    EXPECT_EQ(runProbe(), "030000000B00000001010000"
                          "3EDBB33E0000C03F03000000 6666663F 0");
    EXPECT_FALSE(settingsKeyExists()) << "reading the settings created the key";
}

TEST_F(StoredSettings, StoredValuesAreInForceBeforeMainRuns) {
    // count 7, shape 2 unmixed but with the mixed byte set, concentric, reserved 0xA5,
    // size 0.5, velocity 2.0, detail 5; processor usage 0.25.
    const unsigned char record[24] = {0x07, 0,    0,    0,    0x02, 0,    0,    0,
                                      0x01, 0x00, 0x01, 0xA5, 0x00, 0x00, 0x00, 0x3F,
                                      0x00, 0x00, 0x00, 0x40, 0x05, 0,    0,    0};
    const float usage = 0.25f;
    ASSERT_TRUE(store(external::paramsValue, record, sizeof record));
    ASSERT_TRUE(store(external::cpuUsageValue, &usage, sizeof usage));
    // The stored detail differs from the default: one rebuild is pending for the first frame.
    EXPECT_EQ(runProbe(), "0700000002000000010001A5"
                          "0000003F0000004005000000 0000803E 1");
}

TEST_F(StoredSettings, ValuesOfTheWrongSizeAreIgnored) {
    // One byte short of the 24-byte record; had it been taken, the output would start with 09
    // instead of 03.
    const unsigned char shortRecord[23] = {0x09};
    const unsigned char half[2] = {0x00, 0x3F};
    ASSERT_TRUE(store(external::paramsValue, shortRecord, sizeof shortRecord));
    ASSERT_TRUE(store(external::cpuUsageValue, half, sizeof half));
    EXPECT_EQ(runProbe(), "030000000B00000001010000"
                          "3EDBB33E0000C03F03000000 6666663F 0");
}

} // namespace
