// The installer and its uninstaller, run as a user or a deployment tool runs them, against this
// prefix's system folder and registry. Every test starts with nothing installed and puts back
// the desktop values and stored settings it found.
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/installer/fixtures/display_panel_record.h"
#include "tests/installer/process_tree.h"
#include "tests/installer/program_resources.h"
#include "tests/installer/wizard_window.h"
#include "tests/support/external_names.h"
#include "tests/support/pixels.h"
#include "tests/support/raw_registry.h"
#include "tests/support/saver_process.h"
#include "tests/support/scoped_registry.h"
#include "tests/support/waiting.h"

namespace {

const char* const kSetupPath = QUELLMARA_SETUP_PATH;
const char* const kDisplayPanelFixture = DISPLAY_PANEL_FIXTURE;
// A 64-bit process sees the registry's 64-bit view, where the system lists installed programs.
const char* const kUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quellmara";
const char* const kScreenSaverValue = "SCRNSAVE.EXE";
const char* const kScreenSaverActiveValue = "ScreenSaveActive";
const char* const kOtherSaver = "C:\\windows\\system32\\ribbons.scr";
// Where the system keeps what it renames and deletes at the next start.
const char* const kSessionManagerKey = "System\\CurrentControlSet\\Control\\Session Manager";
const char* const kPendingRenamesValue = "PendingFileRenameOperations";
const char* const kSetupTitle = "Quellmara Setup";
const char* const kUninstallTitle = "Quellmara Uninstall";

constexpr DWORD kSetupMs = 60000;
// How long the uninstaller's own file and folder may outlast it: they go once it has ended.
constexpr DWORD kOwnFileGoneMs = 10000;
// What a silent run says by its exit code: done once the computer restarts.
constexpr DWORD kRestartNeeded = 3010;
constexpr DWORD kFirstFramesMs = 2000;

// ---- Registry and files ----------------------------------------------------------------------

using external::cpuUsageValue;
using external::desktopKey;
using external::paramsValue;
using external::settingsKey;

// The text of a REG_SZ value without its terminator; "<missing>" or "<not text>" otherwise.
std::string textOf(const RawValue& value) {
    if (!value.present)
        return "<missing>";
    if (value.type != REG_SZ)
        return "<not text>";
    const std::string stored(value.bytes.begin(), value.bytes.end());
    return stored.substr(0, stored.find('\0'));
}

bool isNumber(const RawValue& value, DWORD expected) {
    DWORD number = 0;
    if (!value.present || value.type != REG_DWORD || value.bytes.size() != sizeof(number))
        return false;
    memcpy(&number, value.bytes.data(), sizeof(number));
    return number == expected;
}

std::map<std::string, RawValue> valuesOf(HKEY root, const char* keyPath) {
    std::map<std::string, RawValue> values;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    char name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof(name);
        if (RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        values[name] = queryRaw(root, keyPath, name);
    }
    RegCloseKey(key);
    return values;
}

std::string desktopText(const char* name) {
    return textOf(queryRaw(HKEY_CURRENT_USER, desktopKey, name));
}

void setDesktopText(const char* name, const std::string& text) {
    setRaw(HKEY_CURRENT_USER, desktopKey, name, REG_SZ, textWithZero(text));
}

bool sameText(const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

std::string systemFolder() {
    char folder[MAX_PATH] = {};
    GetSystemDirectoryA(folder, MAX_PATH);
    return folder;
}

std::string installedSaverPath() { return systemFolder() + "\\" + external::saverFileName; }

bool fileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The file's bytes; empty if it cannot be read.
std::string fileBytes(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    if (!ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr))
        read = 0;
    bytes.resize(read);
    CloseHandle(file);
    return bytes;
}

// A copy of a file put where the system looks for it, removed again at the end.
class FileInPlace {
public:
    FileInPlace(const std::string& from, const std::string& to)
        : path_(to), placed_(CopyFileA(from.c_str(), to.c_str(), FALSE) != 0) {}
    ~FileInPlace() {
        if (placed_)
            DeleteFileA(path_.c_str());
    }
    FileInPlace(const FileInPlace&) = delete;
    FileInPlace& operator=(const FileInPlace&) = delete;
    bool placed() const { return placed_; }

private:
    std::string path_;
    bool placed_;
};

std::string folderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

// The program of a command line that starts with a quoted path; empty otherwise.
std::string quotedProgram(const std::string& commandLine) {
    if (commandLine.size() < 2 || commandLine[0] != '"')
        return {};
    const size_t end = commandLine.find('"', 1);
    return end == std::string::npos ? std::string() : commandLine.substr(1, end - 1);
}

std::string uninstallerPath() {
    return quotedProgram(textOf(queryRaw(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString")));
}

// What an install leaves, removed directly, so that a test starts and ends with none.
void removeAnyInstall() {
    const std::string uninstaller = uninstallerPath();
    if (!uninstaller.empty()) {
        DeleteFileA(uninstaller.c_str());
        RemoveDirectoryA(folderOf(uninstaller).c_str());
    }
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kUninstallKey);
    DeleteFileA(installedSaverPath().c_str());
}

// What the uninstaller leaves in the temporary folder: a copy of itself (an NSIS uninstaller
// started without "_?=" runs from one) and the script that removes its own file.
int temporaryLeftovers() {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    int count = 0;
    for (const char* pattern : {"~nsu*", "*.tmp.cmd"}) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((std::string(folder) + pattern).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do
            ++count;
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return count;
}

// Waits for the program and all it started to end, and for it to say it succeeded.
bool endsWell(ProcessTree& program, const std::string& name) {
    DWORD exitCode = 0;
    if (!program.waitForAll(kSetupMs, exitCode)) {
        ADD_FAILURE() << name << " did not end; still running: " << program.stillRunning();
        return false;
    }
    EXPECT_EQ(exitCode, 0u) << name;
    return exitCode == 0;
}

std::string windowText(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

// What a wizard that did not end still shows, for the failure's message.
std::string wizardLeft(HWND wizard) {
    if (!IsWindow(wizard))
        return "its window is gone";
    char label[64] = {};
    GetWindowTextA(GetDlgItem(wizard, IDOK), label, sizeof(label));
    return std::string("its window is still open, the main button reading \"") + label + "\"";
}

bool runToTheEnd(const std::string& commandLine) {
    ProcessTree program(commandLine);
    EXPECT_TRUE(program.started()) << commandLine;
    return endsWell(program, commandLine);
}

// The exit code of the program and all it started; -1 when they did not end in time.
DWORD exitCodeOfAll(const std::string& commandLine) {
    ProcessTree program(commandLine);
    DWORD exitCode = 0;
    if (!program.started() || !program.waitForAll(kSetupMs, exitCode))
        return static_cast<DWORD>(-1);
    return exitCode;
}

const std::string kSilentSetup = std::string("\"") + kSetupPath + "\" /S";

bool installSilently() { return runToTheEnd(kSilentSetup); }

// The uninstall command that the system's list of programs offers for silent removal.
std::string quietUninstallCommand() {
    return textOf(queryRaw(HKEY_LOCAL_MACHINE, kUninstallKey, "QuietUninstallString"));
}

bool uninstallSilently() {
    const std::string command = quietUninstallCommand();
    EXPECT_FALSE(quotedProgram(command).empty()) << command;
    return !quotedProgram(command).empty() && runToTheEnd(command);
}

// The system's list of renames due at the next start, each a file and its new name ("" when the
// file is to be deleted), with the "\??\" prefix of each path taken off.
using PendingRename = std::pair<std::string, std::string>;
std::vector<PendingRename> pendingRenames() {
    const RawValue value = queryRaw(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenamesValue);
    std::vector<std::string> texts;
    std::string text;
    for (const uint8_t byte : value.bytes) {
        if (byte != 0) {
            text += static_cast<char>(byte);
            continue;
        }
        texts.push_back(text);
        text.clear();
    }
    const auto path = [](std::string name) {
        if (!name.empty() && name[0] == '!') // replace an existing file
            name.erase(0, 1);
        return name.rfind("\\??\\", 0) == 0 ? name.substr(4) : name;
    };
    std::vector<PendingRename> renames;
    for (size_t i = 0; i + 1 < texts.size() && !texts[i].empty(); i += 2)
        renames.push_back({path(texts[i]), path(texts[i + 1])});
    return renames;
}

bool isPending(const std::string& file, const std::string& newName) {
    for (const PendingRename& rename : pendingRenames())
        if (lstrcmpiA(rename.first.c_str(), file.c_str()) == 0 &&
            lstrcmpiA(rename.second.c_str(), newName.c_str()) == 0)
            return true;
    return false;
}

bool anyPendingFor(const std::string& file) {
    for (const PendingRename& rename : pendingRenames())
        if (lstrcmpiA(rename.first.c_str(), file.c_str()) == 0 ||
            lstrcmpiA(rename.second.c_str(), file.c_str()) == 0)
            return true;
    return false;
}

// Another screen saver the user had chosen before: a file of its own in the temporary folder.
class PreviousSaver {
public:
    PreviousSaver() {
        char folder[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, folder);
        path_ = std::string(folder) + "previous.scr";
        HANDLE file =
            CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    ~PreviousSaver() { DeleteFileA(path_.c_str()); }
    PreviousSaver(const PreviousSaver&) = delete;
    PreviousSaver& operator=(const PreviousSaver&) = delete;
    const std::string& path() const { return path_; }
    bool exists() const { return fileExists(path_); }

private:
    std::string path_;
};

// ---- The fixture ---------------------------------------------------------------------------

class Installer : public testing::Test {
protected:
    Installer() : makerKeyExisted_(keyExists(HKEY_CURRENT_USER, external::makerKey)) {}
    ~Installer() override {
        if (!makerKeyExisted_)
            RegDeleteTreeA(HKEY_CURRENT_USER, external::makerKey);
    }
    void SetUp() override {
        removeAnyInstall();
        temporaryBefore_ = temporaryLeftovers();
    }
    void TearDown() override { removeAnyInstall(); }

    // The user's stored settings, as the saver's configuration would have written them.
    void storeSettings() {
        setRaw(HKEY_CURRENT_USER, settingsKey, paramsValue, REG_BINARY, storedParams_);
        setRaw(HKEY_CURRENT_USER, settingsKey, cpuUsageValue, REG_BINARY, storedCpuUsage_);
    }
    void expectSettingsKept() {
        const RawValue params = queryRaw(HKEY_CURRENT_USER, settingsKey, paramsValue);
        const RawValue usage = queryRaw(HKEY_CURRENT_USER, settingsKey, cpuUsageValue);
        EXPECT_TRUE(params.present && params.bytes == storedParams_) << "params changed";
        EXPECT_TRUE(usage.present && usage.bytes == storedCpuUsage_) << "CPU usage changed";
    }

    int temporaryBefore_ = 0; // what an earlier program left in the temporary folder

private:
    const bool makerKeyExisted_;
    ScopedRegistryValue screenSaver_{HKEY_CURRENT_USER, desktopKey, kScreenSaverValue};
    ScopedRegistryValue screenSaverActive_{HKEY_CURRENT_USER, desktopKey, kScreenSaverActiveValue};
    ScopedRegistryValue params_{HKEY_CURRENT_USER, settingsKey, paramsValue};
    ScopedRegistryValue cpuUsage_{HKEY_CURRENT_USER, settingsKey, cpuUsageValue};
    ScopedRegistryValue contactAddress_{HKEY_LOCAL_MACHINE, external::makerKey, ""};
    // A restart that never comes here: what the tests schedule must not outlive them.
    ScopedRegistryValue pendingRenames_{HKEY_LOCAL_MACHINE, kSessionManagerKey,
                                        kPendingRenamesValue};
    // Any 24 bytes and any 4: the uninstaller must leave them as they are.
    const Bytes storedParams_ = {0x03, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
                                 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                                 0x00, 0x00, 0x20, 0x41, 0x01, 0x00, 0x00, 0x00};
    const Bytes storedCpuUsage_ = {0x00, 0x00, 0x00, 0x3f}; // 0.5
};

void expectListedAmongInstalledPrograms() {
    const std::map<std::string, RawValue> values = valuesOf(HKEY_LOCAL_MACHINE, kUninstallKey);
    std::vector<std::string> names;
    for (const auto& value : values)
        if (value.first.rfind("Previous", 0) != 0) // what the uninstaller gives back, if any
            names.push_back(value.first);
    const std::vector<std::string> expectedNames = {
        "DisplayIcon", "DisplayName", "DisplayVersion",       "EstimatedSize",  "NoModify",
        "NoRepair",    "Publisher",   "QuietUninstallString", "UninstallString"};
    EXPECT_EQ(names, expectedNames);
    auto text = [&](const char* name) {
        const auto found = values.find(name);
        return found == values.end() ? std::string("<missing>") : textOf(found->second);
    };
    auto value = [&](const char* name) {
        const auto found = values.find(name);
        return found == values.end() ? RawValue{} : found->second;
    };
    EXPECT_EQ(text("DisplayName"), "Quellmara");
    EXPECT_EQ(text("DisplayVersion"), "1.2");
    EXPECT_EQ(text("Publisher"), "Korvanel");

    const std::string icon = text("DisplayIcon");
    EXPECT_TRUE(sameText(icon, installedSaverPath())) << icon;
    EXPECT_GT(ExtractIconExA(icon.c_str(), -1, nullptr, nullptr, 0), 0u) << "no icon in " << icon;

    // Run where it lies ("_?=" and its folder last): the process started does the work.
    const std::string uninstaller = quotedProgram(text("UninstallString"));
    EXPECT_EQ(text("UninstallString"), "\"" + uninstaller + "\" _?=" + folderOf(uninstaller));
    EXPECT_TRUE(fileExists(uninstaller)) << uninstaller;
    EXPECT_EQ(text("QuietUninstallString"),
              "\"" + uninstaller + "\" /S _?=" + folderOf(uninstaller));

    // In kilobytes: the saver and the uninstaller.
    const double installedKb =
        (fileBytes(installedSaverPath()).size() + fileBytes(uninstaller).size()) / 1024.0;
    const RawValue size = value("EstimatedSize");
    DWORD sizeKb = 0;
    ASSERT_TRUE(size.present && size.type == REG_DWORD && size.bytes.size() == sizeof(sizeKb));
    memcpy(&sizeKb, size.bytes.data(), sizeof(sizeKb));
    EXPECT_NEAR(sizeKb, installedKb, 2.0);

    EXPECT_TRUE(isNumber(value("NoModify"), 1));
    EXPECT_TRUE(isNumber(value("NoRepair"), 1));
}

void expectSaverInstalled() {
    const std::string installed = fileBytes(installedSaverPath());
    EXPECT_FALSE(installed.empty()) << "no " << installedSaverPath();
    EXPECT_TRUE(installed == fileBytes(saverFilePath())) << "not the built saver";
}

// The uninstaller's own file, its folder and anything of it in the temporary folder are gone,
// a moment after it ended; nothing of them waits for a restart.
void expectUninstallerGone(const std::string& uninstaller, int temporaryBefore) {
    EXPECT_FALSE(uninstaller.empty());
    EXPECT_TRUE(waitUntil([&] { return !fileExists(folderOf(uninstaller)); }, kOwnFileGoneMs))
        << folderOf(uninstaller);
    EXPECT_FALSE(fileExists(uninstaller)) << uninstaller;
    EXPECT_TRUE(waitUntil([&] { return temporaryLeftovers() == temporaryBefore; }, kOwnFileGoneMs))
        << "left in the temporary folder";
    char temporary[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temporary);
    const size_t length = std::strlen(temporary);
    for (const PendingRename& rename : pendingRenames())
        EXPECT_NE(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, rename.first.c_str(),
                                 static_cast<int>(std::min(length, rename.first.size())), temporary,
                                 static_cast<int>(length)),
                  CSTR_EQUAL)
            << rename.first << " waits for a restart";
}

void expectNothingInstalledLeft(const std::string& uninstaller, int temporaryBefore) {
    EXPECT_FALSE(fileExists(installedSaverPath()));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    expectUninstallerGone(uninstaller, temporaryBefore);
}

TEST_F(Installer, SetupAndUninstallerAskForAdministratorRightsAndCarryTheSaversNameAndIcon) {
    ASSERT_TRUE(installSilently());
    const std::vector<uint32_t> saverIcon = firstIconPixels(saverFilePath());
    ASSERT_FALSE(saverIcon.empty());
    for (const std::string& program : {std::string(kSetupPath), uninstallerPath()}) {
        SCOPED_TRACE(program);
        const ProgramResources resources = resourcesOf(program);
        // What makes the system ask the user for elevation before the program starts.
        EXPECT_NE(resources.manifest.find("level=\"requireAdministrator\""), std::string::npos)
            << resources.manifest;
        EXPECT_EQ(resources.productName, "Quellmara");
        EXPECT_EQ(resources.companyName, "Korvanel");
        EXPECT_EQ(resources.productVersion, "1.2");
        EXPECT_TRUE(resources.iconPixels == saverIcon) << "not the saver's icon";
    }
}

// ---- Silent install and uninstall -----------------------------------------------------------

TEST_F(Installer, SilentInstallPutsTheSaverInTheSystemFolderAsTheUsersScreenSaver) {
    setDesktopText(kScreenSaverActiveValue, "0");
    ASSERT_TRUE(installSilently());
    expectSaverInstalled();
    EXPECT_TRUE(sameText(desktopText(kScreenSaverValue), installedSaverPath()))
        << desktopText(kScreenSaverValue);
    EXPECT_EQ(desktopText(kScreenSaverActiveValue), "1");
    expectListedAmongInstalledPrograms();
}

TEST_F(Installer, TheInstalledScreenSaverStartsFullScreenAndDrawsObjects) {
    ASSERT_TRUE(installSilently());
    const std::string screenSaver = desktopText(kScreenSaverValue);
    ASSERT_TRUE(sameText(screenSaver, installedSaverPath())) << screenSaver;
    SaverProcess saver("/s", screenSaver);
    ASSERT_TRUE(saver.started()) << screenSaver;
    HWND window = waitForProcessWindow(saver.processId(), external::saverClass,
                                       external::fullScreenTitle, saverStartMs);
    ASSERT_NE(window, nullptr) << "no full-screen saver window";

    pumpFor(kFirstFramesMs); // let the objects come into view
    const PixelCounts counts = countPixels(captureScreen(screenClipBox()));
    ASSERT_GT(counts.total, 0u);
    EXPECT_GT(counts.black, counts.total / 2) << "the background is black";
    EXPECT_GT(counts.coloured, 1000u) << "the objects' inner colours show";

    PostMessageA(window, WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    EXPECT_TRUE(saver.waitForExit(saverExitMs, exitCode));
    EXPECT_EQ(exitCode, 0u);
}

TEST_F(Installer, SilentUninstallRemovesWhatInstallAddedAndKeepsTheSettings) {
    storeSettings();
    deleteRaw(HKEY_CURRENT_USER, desktopKey, kScreenSaverValue); // no screen saver to give back
    ASSERT_TRUE(installSilently());
    const std::string uninstaller = uninstallerPath();
    ASSERT_TRUE(uninstallSilently());
    expectNothingInstalledLeft(uninstaller, temporaryBefore_);
    EXPECT_EQ(desktopText(kScreenSaverValue), "<missing>");
    EXPECT_EQ(desktopText(kScreenSaverActiveValue), "0");
    expectSettingsKept();
}

// The user's screen saver after the uninstall: the one before the install when this one is
// still chosen (by any spelling of its path), whatever the user chose since otherwise.
TEST_F(Installer, SilentUninstallGivesBackThePreviousScreenSaverOnlyWhenThisOneIsStillChosen) {
    struct NamedCase {
        const char* name;
        std::string (*screenSaver)(); // read after the install: the short path needs the file
        bool givenBack;
    };
    const NamedCase cases[] = {
        {"the installed path", [] { return installedSaverPath(); }, true},
        {"in capitals",
         [] {
             std::string path = installedSaverPath();
             CharUpperBuffA(&path[0], static_cast<DWORD>(path.size()));
             return path;
         },
         true},
        {"its short path",
         [] {
             char shortPath[MAX_PATH] = {};
             GetShortPathNameA(installedSaverPath().c_str(), shortPath, MAX_PATH);
             return std::string(shortPath);
         },
         true},
        {"another saver", [] { return std::string(kOtherSaver); }, false},
        {"a saver of the same name elsewhere",
         [] { return std::string("C:\\Savers\\") + external::saverFileName; }, false},
    };
    const PreviousSaver previous;
    ASSERT_TRUE(previous.exists());
    for (const NamedCase& c : cases) {
        SCOPED_TRACE(c.name);
        setDesktopText(kScreenSaverValue, previous.path());
        setDesktopText(kScreenSaverActiveValue, "1");
        ASSERT_TRUE(installSilently());
        const std::string named = c.screenSaver();
        ASSERT_FALSE(named.empty());
        setDesktopText(kScreenSaverValue, named);
        setDesktopText(kScreenSaverActiveValue, "1");
        ASSERT_TRUE(uninstallSilently());
        EXPECT_EQ(desktopText(kScreenSaverValue), c.givenBack ? previous.path() : named);
        EXPECT_EQ(desktopText(kScreenSaverActiveValue), "1");
    }
}

// What the install replaced comes back as it was, and only where it can: a saver whose file has
// gone since is not named again, and with none to give back screen saving is switched off.
TEST_F(Installer, SilentUninstallGivesBackWhatTheInstallReplaced) {
    struct BeforeCase {
        const char* name;
        bool previousNamed;
        const char* active;
        bool previousDeletedMeanwhile;
        bool installTwice; // the second install finds this saver chosen and keeps the first's
        std::string expectedSaver; // "previous" for the previous saver's path
        const char* expectedActive;
    };
    const BeforeCase cases[] = {
        {"screen saving on", true, "1", false, false, "previous", "1"},
        {"screen saving off", true, "0", false, false, "previous", "0"},
        {"installed twice", true, "1", false, true, "previous", "1"},
        {"its file deleted since", true, "1", true, false, "<missing>", "0"},
        {"no screen saver before", false, "1", false, false, "<missing>", "0"},
    };
    for (const BeforeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PreviousSaver previous;
        ASSERT_TRUE(previous.exists());
        if (c.previousNamed)
            setDesktopText(kScreenSaverValue, previous.path());
        else
            deleteRaw(HKEY_CURRENT_USER, desktopKey, kScreenSaverValue);
        setDesktopText(kScreenSaverActiveValue, c.active);
        ASSERT_TRUE(installSilently());
        if (c.installTwice) {
            ASSERT_TRUE(installSilently());
        }
        EXPECT_TRUE(sameText(desktopText(kScreenSaverValue), installedSaverPath()));
        EXPECT_EQ(desktopText(kScreenSaverActiveValue), "1");
        if (c.previousDeletedMeanwhile) {
            ASSERT_TRUE(DeleteFileA(previous.path().c_str()));
        }
        ASSERT_TRUE(uninstallSilently());
        EXPECT_EQ(desktopText(kScreenSaverValue),
                  c.expectedSaver == "previous" ? previous.path() : c.expectedSaver);
        EXPECT_EQ(desktopText(kScreenSaverActiveValue), c.expectedActive);
    }
}

// The command the README gives for a silent uninstall, the list's own: it ends only when all is
// done, and leaves nothing behind.
TEST_F(Installer, TheReadmesSilentUninstallWaitsForTheEndAndLeavesNothing) {
    ASSERT_TRUE(installSilently());
    const std::string uninstaller = uninstallerPath();
    // As a script runs it: cmd waits for the uninstaller alone, not for what it starts.
    SaverProcess cmd("/c start /wait \"\" \"" + uninstaller + "\" /S _?=" + folderOf(uninstaller),
                     systemFolder() + "\\cmd.exe");
    ASSERT_TRUE(cmd.started());
    DWORD exitCode = 1;
    ASSERT_TRUE(cmd.waitForExit(kSetupMs, exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_FALSE(fileExists(installedSaverPath()));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    expectUninstallerGone(uninstaller, temporaryBefore_);
}

// ---- A saver that runs while the installer or the uninstaller works -------------------------

// The installed file with a byte more than the built one, so that a replaced file shows.
bool putEarlierSaver() {
    const std::string earlier = fileBytes(saverFilePath()) + "x";
    HANDLE file = CreateFileA(installedSaverPath().c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool done =
        WriteFile(file, earlier.data(), static_cast<DWORD>(earlier.size()), &written, nullptr) &&
        written == earlier.size();
    CloseHandle(file);
    return done;
}

HWND waitForFullScreenSaver(const SaverProcess& saver) {
    return waitForProcessWindow(saver.processId(), external::saverClass, external::fullScreenTitle,
                                saverStartMs);
}

TEST_F(Installer, SilentRunsCloseARunningFullScreenSaverAndDoTheirWork) {
    ASSERT_TRUE(installSilently());
    ASSERT_TRUE(putEarlierSaver());
    {
        SaverProcess saver("/s", installedSaverPath());
        ASSERT_NE(waitForFullScreenSaver(saver), nullptr);
        EXPECT_EQ(exitCodeOfAll(kSilentSetup), 0u);
        EXPECT_TRUE(exitsWith(saver, 0)) << "closed as on any input";
        expectSaverInstalled();
        expectListedAmongInstalledPrograms();
    }
    const std::string uninstaller = uninstallerPath();
    SaverProcess saver("/s", installedSaverPath());
    ASSERT_NE(waitForFullScreenSaver(saver), nullptr);
    EXPECT_EQ(exitCodeOfAll(quietUninstallCommand()), 0u);
    EXPECT_TRUE(exitsWith(saver, 0));
    expectNothingInstalledLeft(uninstaller, temporaryBefore_);
    EXPECT_FALSE(anyPendingFor(installedSaverPath())) << "nothing of it is left for a restart";
}

// An open configuration is the user's to close: the file it holds is replaced or removed at the
// next start, and the exit code says so.
TEST_F(Installer, SilentRunsLeaveAnOpenConfigurationAndFinishAtTheNextStart) {
    ASSERT_TRUE(installSilently());
    ASSERT_TRUE(putEarlierSaver());
    SaverProcess configuration("/c", installedSaverPath());
    ASSERT_NE(waitForProcessWindow(configuration.processId(), external::dialogClass,
                                   external::configTitle, saverStartMs),
              nullptr);

    EXPECT_EQ(exitCodeOfAll(kSilentSetup), kRestartNeeded);
    EXPECT_TRUE(configuration.running());
    expectListedAmongInstalledPrograms();
    const std::string uninstaller = uninstallerPath();
    // The new file waits beside the uninstaller.
    const std::string waiting = folderOf(uninstaller) + "\\" + external::saverFileName;
    EXPECT_TRUE(fileBytes(waiting) == fileBytes(saverFilePath()));
    EXPECT_TRUE(isPending(waiting, installedSaverPath()));

    // A deployment tool waits for the process the entry starts and reads its code alone.
    ProcessTree uninstall(quietUninstallCommand());
    DWORD exitCode = 0;
    ASSERT_TRUE(uninstall.waitForFirst(kSetupMs, exitCode));
    EXPECT_EQ(exitCode, kRestartNeeded);
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, kUninstallKey)) << "it ended before the work did";
    EXPECT_TRUE(configuration.running());
    EXPECT_FALSE(fileExists(waiting));
    EXPECT_TRUE(isPending(installedSaverPath(), "")) << "deleted at the next start";
    expectUninstallerGone(uninstaller, temporaryBefore_);
}

TEST_F(Installer, InstallingAgainReplacesTheEarlierInstall) {
    ASSERT_TRUE(installSilently());
    // What an earlier version might have left: another file, a value this one does not write.
    HANDLE file = CreateFileA(installedSaverPath().c_str(), GENERIC_WRITE, 0, nullptr,
                              TRUNCATE_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "an earlier saver", 16, &written, nullptr);
    CloseHandle(file);
    setRaw(HKEY_LOCAL_MACHINE, kUninstallKey, "Comments", REG_SZ,
           textWithZero("an earlier version"));
    setDesktopText(kScreenSaverValue, kOtherSaver);

    ASSERT_TRUE(installSilently());
    expectSaverInstalled();
    expectListedAmongInstalledPrograms();
    EXPECT_TRUE(sameText(desktopText(kScreenSaverValue), installedSaverPath()));

    const std::string uninstaller = uninstallerPath();
    ASSERT_TRUE(uninstallSilently());
    expectNothingInstalledLeft(uninstaller, temporaryBefore_);
}

// ---- The wizards ------------------------------------------------------------------------------

// Both options of the wizard, each left checked once and unchecked once.
TEST_F(Installer, InteractiveInstallDoesWhatItsTwoOptionsSay) {
    struct OptionsCase {
        bool useAsScreenSaver;
        bool openSettings;
    };
    const FileInPlace displayPanel(kDisplayPanelFixture, systemFolder() + "\\desk.cpl");
    ASSERT_TRUE(displayPanel.placed());
    for (const OptionsCase c : {OptionsCase{true, true}, OptionsCase{false, false}}) {
        SCOPED_TRACE(c.useAsScreenSaver ? "both left checked" : "both unchecked");
        setDesktopText(kScreenSaverValue, kOtherSaver);
        display_panel_record::record.clear();
        ProcessTree setup(std::string("\"") + kSetupPath + "\"");
        HWND wizard = waitForWizard(kSetupTitle);
        ASSERT_NE(wizard, nullptr) << "no setup window";
        HWND useAsScreenSaver = waitForControl(wizard, "Use Quellmara as my screen saver");
        ASSERT_NE(useAsScreenSaver, nullptr);
        EXPECT_TRUE(isChecked(useAsScreenSaver)) << "checked unless the user says otherwise";
        ASSERT_TRUE(setChecked(useAsScreenSaver, c.useAsScreenSaver));
        ASSERT_TRUE(pressMainButton(wizard));

        HWND openSettings = waitForControl(wizard, "Open the screen-saver settings");
        ASSERT_NE(openSettings, nullptr) << "no offer to open the settings at the end";
        EXPECT_EQ(windowText(wizard), kSetupTitle);
        EXPECT_TRUE(isChecked(openSettings));
        ASSERT_TRUE(setChecked(openSettings, c.openSettings));
        ASSERT_TRUE(pressMainButtonWhenItReads(wizard, "&Finish"));
        // The panel's process included.
        ASSERT_TRUE(endsWell(setup, "the setup wizard")) << wizardLeft(wizard);

        expectSaverInstalled();
        expectListedAmongInstalledPrograms();
        const std::string screenSaver = desktopText(kScreenSaverValue);
        if (c.useAsScreenSaver)
            EXPECT_TRUE(sameText(screenSaver, installedSaverPath())) << screenSaver;
        else
            EXPECT_EQ(screenSaver, kOtherSaver);
        const std::string panelCommand =
            display_panel_record::record.readText(display_panel_record::openedBy);
        if (c.openSettings)
            EXPECT_NE(panelCommand.find("desk.cpl,,@screensaver"), std::string::npos)
                << "the display panel, at its screen-saver page: " << panelCommand;
        else
            EXPECT_EQ(panelCommand, "") << "opened although unchecked";
        removeAnyInstall();
    }
    display_panel_record::record.clear();
}

// The wizard gives back the screen saver the install replaced as the silent run does, and the
// settings go only when asked: the maker's keys with them when nothing else of the maker's is left.
TEST_F(Installer, InteractiveUninstallGivesBackTheScreenSaverAndRemovesTheSettingsOnlyWhenAsked) {
    struct UninstallCase {
        const char* name;
        bool removeSettings;
        bool anotherSaverChosenSince;
        bool anotherProductOfTheMakers;
    };
    const UninstallCase cases[] = {
        {"settings kept", false, false, false},
        {"settings removed, another saver chosen since", true, true, false},
        {"settings removed, another product of the maker's", true, false, true},
    };
    const std::string otherProductKey = std::string(external::makerKey) + "\\Other";
    const std::string contactAddress = "someone@example.com";
    const PreviousSaver previous;
    for (const UninstallCase& c : cases) {
        SCOPED_TRACE(c.name);
        storeSettings();
        setDesktopText(kScreenSaverValue, previous.path());
        ASSERT_TRUE(installSilently());
        // What the saver stores for every user when its configuration first opens.
        setRaw(HKEY_LOCAL_MACHINE, external::makerKey, "", REG_BINARY,
               textWithZero(contactAddress));
        if (c.anotherProductOfTheMakers) {
            setRaw(HKEY_CURRENT_USER, otherProductKey, "a", REG_SZ, textWithZero("b"));
            setRaw(HKEY_LOCAL_MACHINE, otherProductKey, "a", REG_SZ, textWithZero("b"));
        }
        if (c.anotherSaverChosenSince)
            setDesktopText(kScreenSaverValue, kOtherSaver);

        const std::string uninstaller = uninstallerPath();
        ProcessTree uninstall(
            textOf(queryRaw(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString")));
        HWND wizard = waitForWizard(kUninstallTitle);
        ASSERT_NE(wizard, nullptr) << "no uninstall window";
        HWND option = waitForControl(wizard, "Also remove my Quellmara settings");
        ASSERT_NE(option, nullptr);
        EXPECT_FALSE(isChecked(option)) << "settings are kept unless the user asks";
        ASSERT_TRUE(setChecked(option, c.removeSettings));
        ASSERT_TRUE(pressMainButton(wizard));
        // Like the installer's: from the work straight on to a last page that says it is done.
        ASSERT_NE(waitForControl(wizard, "Quellmara is removed"), nullptr) << wizardLeft(wizard);
        EXPECT_EQ(windowText(wizard), kUninstallTitle);
        ASSERT_TRUE(pressMainButtonWhenItReads(wizard, "&Finish"));
        ASSERT_TRUE(endsWell(uninstall, "the uninstall wizard")) << wizardLeft(wizard);

        expectNothingInstalledLeft(uninstaller, temporaryBefore_);
        EXPECT_EQ(desktopText(kScreenSaverValue),
                  c.anotherSaverChosenSince ? kOtherSaver : previous.path());
        if (!c.removeSettings) {
            expectSettingsKept();
            EXPECT_TRUE(queryRaw(HKEY_LOCAL_MACHINE, external::makerKey, "").present);
        } else if (c.anotherProductOfTheMakers) {
            EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, settingsKey));
            EXPECT_TRUE(queryRaw(HKEY_CURRENT_USER, otherProductKey, "a").present);
            EXPECT_TRUE(queryRaw(HKEY_LOCAL_MACHINE, external::makerKey, "").bytes ==
                        textWithZero(contactAddress));
            EXPECT_TRUE(queryRaw(HKEY_LOCAL_MACHINE, otherProductKey, "a").present);
        } else {
            EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, external::makerKey));
            EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, external::makerKey));
        }
        RegDeleteTreeA(HKEY_CURRENT_USER, otherProductKey.c_str());
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, otherProductKey.c_str());
    }
}

// A saver that starts while the wizard waits on its first page: a full-screen one is closed and
// its file replaced; an open configuration stays, and the last page says that the file is
// replaced at the next start.
TEST_F(Installer, InteractiveInstallWithTheSaverRunning) {
    struct RunningCase {
        const char* role;
        const char* windowClass;
        const char* windowTitle;
        bool closed;
    };
    const RunningCase cases[] = {
        {"/s", external::saverClass, external::fullScreenTitle, true},
        {"/c", external::dialogClass, external::configTitle, false},
    };
    for (const RunningCase& c : cases) {
        SCOPED_TRACE(c.role);
        ASSERT_TRUE(installSilently());
        ASSERT_TRUE(putEarlierSaver());
        ProcessTree setup(std::string("\"") + kSetupPath + "\"");
        HWND wizard = waitForWizard(kSetupTitle);
        ASSERT_NE(wizard, nullptr) << "no setup window";
        ASSERT_NE(waitForControl(wizard, "Use Quellmara as my screen saver"), nullptr);
        SaverProcess saver(c.role, installedSaverPath());
        ASSERT_NE(
            waitForProcessWindow(saver.processId(), c.windowClass, c.windowTitle, saverStartMs),
            nullptr);
        ASSERT_TRUE(pressMainButton(wizard));
        if (c.closed) {
            HWND openSettings = waitForControl(wizard, "Open the screen-saver settings");
            ASSERT_NE(openSettings, nullptr);
            ASSERT_TRUE(setChecked(openSettings, false));
        } else {
            HWND later = waitForControl(wizard, "I want to manually reboot later");
            ASSERT_NE(later, nullptr) << "the last page offers a restart";
            EXPECT_TRUE(isChecked(later)) << "the user restarts when ready";
        }
        ASSERT_TRUE(pressMainButtonWhenItReads(wizard, "&Finish"));
        DWORD exitCode = 1;
        ASSERT_TRUE(setup.waitForAll(kSetupMs, exitCode)) << wizardLeft(wizard);
        if (c.closed) {
            EXPECT_EQ(exitCode, 0u);
            EXPECT_TRUE(exitsWith(saver, 0));
            expectSaverInstalled();
        } else {
            EXPECT_EQ(exitCode, kRestartNeeded);
            EXPECT_TRUE(saver.running());
            EXPECT_TRUE(isPending(folderOf(uninstallerPath()) + "\\" + external::saverFileName,
                                  installedSaverPath()));
        }
        expectListedAmongInstalledPrograms();
        removeAnyInstall();
    }
}

// The uninstall wizard with the configuration open: the file goes at the next start, and the
// last page says so and offers the restart, as the installer's does.
TEST_F(Installer, InteractiveUninstallWithAnOpenConfigurationSaysItFinishesAtTheNextStart) {
    ASSERT_TRUE(installSilently());
    const std::string uninstaller = uninstallerPath();
    SaverProcess configuration("/c", installedSaverPath());
    ASSERT_NE(waitForProcessWindow(configuration.processId(), external::dialogClass,
                                   external::configTitle, saverStartMs),
              nullptr);
    ProcessTree uninstall(textOf(queryRaw(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString")));
    HWND wizard = waitForWizard(kUninstallTitle);
    ASSERT_NE(wizard, nullptr) << "no uninstall window";
    ASSERT_NE(waitForControl(wizard, "Also remove my Quellmara settings"), nullptr);
    ASSERT_TRUE(pressMainButton(wizard));
    HWND later = waitForControl(wizard, "I want to manually reboot later");
    ASSERT_NE(later, nullptr) << "no word of the restart: " << wizardLeft(wizard);
    EXPECT_TRUE(isChecked(later)) << "the user restarts when ready";
    EXPECT_EQ(windowText(wizard), kUninstallTitle);
    ASSERT_TRUE(pressMainButtonWhenItReads(wizard, "&Finish"));
    DWORD exitCode = 0;
    ASSERT_TRUE(uninstall.waitForFirst(kSetupMs, exitCode)) << wizardLeft(wizard);
    EXPECT_EQ(exitCode, kRestartNeeded);
    EXPECT_TRUE(configuration.running());
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_TRUE(isPending(installedSaverPath(), ""));
    EXPECT_TRUE(uninstall.waitForAll(kSetupMs, exitCode)) << uninstall.stillRunning();
    expectUninstallerGone(uninstaller, temporaryBefore_);
}

} // namespace
