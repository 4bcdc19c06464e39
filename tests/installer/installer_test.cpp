// The installer and its uninstaller, run as a user or a deployment tool runs them, against this
// prefix's system folder and registry. Every test starts with nothing installed and puts back
// the desktop values and stored settings it found.
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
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
const char* const kSetupTitle = "Quellmara Setup";
const char* const kUninstallTitle = "Quellmara Uninstall";

constexpr DWORD kSetupMs = 60000;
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

bool installSilently() { return runToTheEnd(std::string("\"") + kSetupPath + "\" /S"); }

// The uninstall command that the system's list of programs offers for silent removal.
bool uninstallSilently() {
    const std::string command =
        textOf(queryRaw(HKEY_LOCAL_MACHINE, kUninstallKey, "QuietUninstallString"));
    EXPECT_FALSE(quotedProgram(command).empty()) << command;
    return !quotedProgram(command).empty() && runToTheEnd(command);
}

// ---- The fixture ---------------------------------------------------------------------------

class Installer : public testing::Test {
protected:
    Installer() : makerKeyExisted_(keyExists(HKEY_CURRENT_USER, external::makerKey)) {}
    ~Installer() override {
        if (!makerKeyExisted_)
            RegDeleteTreeA(HKEY_CURRENT_USER, external::makerKey);
    }
    void SetUp() override { removeAnyInstall(); }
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

private:
    const bool makerKeyExisted_;
    ScopedRegistryValue screenSaver_{HKEY_CURRENT_USER, desktopKey, kScreenSaverValue};
    ScopedRegistryValue screenSaverActive_{HKEY_CURRENT_USER, desktopKey, kScreenSaverActiveValue};
    ScopedRegistryValue params_{HKEY_CURRENT_USER, settingsKey, paramsValue};
    ScopedRegistryValue cpuUsage_{HKEY_CURRENT_USER, settingsKey, cpuUsageValue};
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

    const std::string uninstaller = quotedProgram(text("UninstallString"));
    EXPECT_EQ(text("UninstallString"), "\"" + uninstaller + "\"");
    EXPECT_TRUE(fileExists(uninstaller)) << uninstaller;
    EXPECT_EQ(text("QuietUninstallString"), text("UninstallString") + " /S");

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

void expectNothingInstalledLeft(const std::string& uninstaller) {
    EXPECT_FALSE(fileExists(installedSaverPath()));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(uninstaller.empty());
    EXPECT_FALSE(fileExists(uninstaller)) << uninstaller;
    EXPECT_FALSE(fileExists(folderOf(uninstaller))) << folderOf(uninstaller);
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
    ASSERT_TRUE(installSilently());
    const std::string uninstaller = uninstallerPath();
    ASSERT_TRUE(uninstallSilently());
    expectNothingInstalledLeft(uninstaller);
    EXPECT_EQ(desktopText(kScreenSaverValue), "<missing>");
    EXPECT_EQ(desktopText(kScreenSaverActiveValue), "0");
    expectSettingsKept();
}

TEST_F(Installer, SilentUninstallResetsTheScreenSaverOnlyWhenItIsStillThisOne) {
    struct NamedCase {
        const char* name;
        std::string (*screenSaver)(); // read after the install: the short path needs the file
        bool reset;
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
    for (const NamedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(installSilently());
        const std::string named = c.screenSaver();
        ASSERT_FALSE(named.empty());
        setDesktopText(kScreenSaverValue, named);
        ASSERT_TRUE(uninstallSilently());
        if (c.reset) {
            EXPECT_EQ(desktopText(kScreenSaverValue), "<missing>") << named;
            EXPECT_EQ(desktopText(kScreenSaverActiveValue), "0");
        } else {
            EXPECT_EQ(desktopText(kScreenSaverValue), named);
            EXPECT_EQ(desktopText(kScreenSaverActiveValue), "1");
        }
    }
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
    expectNothingInstalledLeft(uninstaller);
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

TEST_F(Installer, InteractiveUninstallRemovesTheSettingsOnlyWhenAsked) {
    for (const bool removeSettings : {false, true}) {
        SCOPED_TRACE(removeSettings ? "asked to remove the settings" : "left unchecked");
        storeSettings();
        ASSERT_TRUE(installSilently());
        const std::string uninstaller = uninstallerPath();
        ProcessTree uninstall(
            textOf(queryRaw(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString")));
        HWND wizard = waitForWizard(kUninstallTitle);
        ASSERT_NE(wizard, nullptr) << "no uninstall window";
        HWND option = waitForControl(wizard, "Also remove my Quellmara settings");
        ASSERT_NE(option, nullptr);
        EXPECT_FALSE(isChecked(option)) << "settings are kept unless the user asks";
        ASSERT_TRUE(setChecked(option, removeSettings));
        ASSERT_TRUE(pressMainButton(wizard));
        ASSERT_TRUE(pressMainButtonWhenItReads(wizard, "&Close"));
        ASSERT_TRUE(endsWell(uninstall, "the uninstall wizard")) << wizardLeft(wizard);

        expectNothingInstalledLeft(uninstaller);
        if (removeSettings)
            EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, settingsKey));
        else
            expectSettingsKept();
    }
}

} // namespace
