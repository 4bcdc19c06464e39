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

#include "config/settings_store.h"
#include "tests/installer/fixtures/display_panel_record.h"
#include "tests/installer/process_tree.h"
#include "tests/installer/program_resources.h"
#include "tests/installer/wizard_window.h"
#include "tests/support/saver_process.h"
#include "tests/support/screen_pixels.h"

namespace {

const char* const kSetupPath = QUELLMARA_SETUP_PATH;
const char* const kDisplayPanelFixture = DISPLAY_PANEL_FIXTURE;
const char* const kSaverFileName = "quellmara.scr";
// A 64-bit process sees the registry's 64-bit view, where the system lists installed programs.
const char* const kUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quellmara";
const char* const kDesktopKey = "Control Panel\\Desktop";
const char* const kScreenSaverValue = "SCRNSAVE.EXE";
const char* const kScreenSaverActiveValue = "ScreenSaveActive";
const char* const kOtherSaver = "C:\\windows\\system32\\ribbons.scr";
const char* const kSetupTitle = "Quellmara Setup";
const char* const kUninstallTitle = "Quellmara Uninstall";
const char* const kSaverClass = "WindowsScreenSaverClass";
const char* const kFullScreenTitle = "Screen Saver";

constexpr DWORD kSetupMs = 60000;
// The software renderer needs a few seconds for the context and the display lists.
constexpr DWORD kSaverStartMs = 20000;
constexpr DWORD kFirstFramesMs = 2000;
// Without a window manager a full-screen window takes about 2 s to go.
constexpr DWORD kSaverExitMs = 8000;

// ---- Registry and files ----------------------------------------------------------------------

struct RegistryValue {
    bool present = false;
    DWORD type = REG_NONE;
    std::string data;
};

RegistryValue readValue(HKEY root, const char* keyPath, const char* name) {
    RegistryValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return value;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        value.data.resize(size);
        value.present =
            RegQueryValueExA(key, name, nullptr, &value.type,
                             reinterpret_cast<BYTE*>(&value.data[0]), &size) == ERROR_SUCCESS;
        value.data.resize(size);
    }
    RegCloseKey(key);
    return value;
}

// A missing value is deleted; the key is created only for a value to write.
void writeValue(HKEY root, const char* keyPath, const char* name, const RegistryValue& value) {
    HKEY key = nullptr;
    if (!value.present) {
        if (RegOpenKeyExA(root, keyPath, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, name);
            RegCloseKey(key);
        }
        return;
    }
    if (RegCreateKeyExA(root, keyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name, 0, value.type, reinterpret_cast<const BYTE*>(value.data.data()),
                   static_cast<DWORD>(value.data.size()));
    RegCloseKey(key);
}

RegistryValue textValue(const std::string& text) {
    return RegistryValue{true, REG_SZ, std::string(text.c_str(), text.size() + 1)};
}

RegistryValue binaryValue(const std::string& bytes) {
    return RegistryValue{true, REG_BINARY, bytes};
}

// The text of a REG_SZ value without its terminator; "<missing>" or "<not text>" otherwise.
std::string textOf(const RegistryValue& value) {
    if (!value.present)
        return "<missing>";
    if (value.type != REG_SZ)
        return "<not text>";
    return std::string(value.data.c_str());
}

bool isNumber(const RegistryValue& value, DWORD expected) {
    DWORD number = 0;
    if (!value.present || value.type != REG_DWORD || value.data.size() != sizeof(number))
        return false;
    memcpy(&number, value.data.data(), sizeof(number));
    return number == expected;
}

bool keyExists(HKEY root, const char* keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::map<std::string, RegistryValue> valuesOf(HKEY root, const char* keyPath) {
    std::map<std::string, RegistryValue> values;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    char name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof(name);
        if (RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        values[name] = readValue(root, keyPath, name);
    }
    RegCloseKey(key);
    return values;
}

std::string desktopText(const char* name) {
    return textOf(readValue(HKEY_CURRENT_USER, kDesktopKey, name));
}

void setDesktopText(const char* name, const std::string& text) {
    writeValue(HKEY_CURRENT_USER, kDesktopKey, name, textValue(text));
}

bool sameText(const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

std::string systemFolder() {
    char folder[MAX_PATH] = {};
    GetSystemDirectoryA(folder, MAX_PATH);
    return folder;
}

std::string installedSaverPath() { return systemFolder() + "\\" + kSaverFileName; }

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
    return quotedProgram(textOf(readValue(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString")));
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

// A registry value as the test found it, put back when the test ends.
class SavedValue {
public:
    SavedValue(HKEY root, const char* keyPath, const char* name)
        : root_(root), keyPath_(keyPath), name_(name), value_(readValue(root, keyPath, name)) {}
    ~SavedValue() { writeValue(root_, keyPath_, name_, value_); }
    SavedValue(const SavedValue&) = delete;
    SavedValue& operator=(const SavedValue&) = delete;

private:
    HKEY root_;
    const char* keyPath_;
    const char* name_;
    RegistryValue value_;
};

// Waits for the program and all it started to end, and for it to say it succeeded.
bool endsWell(ProcessTree& program, const std::string& name) {
    DWORD exitCode = 0;
    if (!program.waitForAll(kSetupMs, exitCode)) {
        ADD_FAILURE() << name << " did not end";
        return false;
    }
    EXPECT_EQ(exitCode, 0u) << name;
    return exitCode == 0;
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
        textOf(readValue(HKEY_LOCAL_MACHINE, kUninstallKey, "QuietUninstallString"));
    EXPECT_FALSE(quotedProgram(command).empty()) << command;
    return !quotedProgram(command).empty() && runToTheEnd(command);
}

// ---- The fixture ---------------------------------------------------------------------------

class Installer : public testing::Test {
protected:
    Installer() : makerKeyExisted_(keyExists(HKEY_CURRENT_USER, "Software\\Korvanel")) {}
    ~Installer() override {
        if (!makerKeyExisted_)
            RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Korvanel");
    }
    void SetUp() override { removeAnyInstall(); }
    void TearDown() override { removeAnyInstall(); }

    // The user's stored settings, as the saver's configuration would have written them.
    void storeSettings() {
        writeValue(HKEY_CURRENT_USER, settingsKey, paramsValueName, storedParams_);
        writeValue(HKEY_CURRENT_USER, settingsKey, cpuUsageValueName, storedCpuUsage_);
    }
    void expectSettingsKept() {
        const RegistryValue params = readValue(HKEY_CURRENT_USER, settingsKey, paramsValueName);
        const RegistryValue usage = readValue(HKEY_CURRENT_USER, settingsKey, cpuUsageValueName);
        EXPECT_TRUE(params.present && params.data == storedParams_.data) << "params changed";
        EXPECT_TRUE(usage.present && usage.data == storedCpuUsage_.data) << "CPU usage changed";
    }

private:
    const bool makerKeyExisted_;
    SavedValue screenSaver_{HKEY_CURRENT_USER, kDesktopKey, kScreenSaverValue};
    SavedValue screenSaverActive_{HKEY_CURRENT_USER, kDesktopKey, kScreenSaverActiveValue};
    SavedValue params_{HKEY_CURRENT_USER, settingsKey, paramsValueName};
    SavedValue cpuUsage_{HKEY_CURRENT_USER, settingsKey, cpuUsageValueName};
    // Any 24 bytes and any 4: the uninstaller must leave them as they are.
    const RegistryValue storedParams_ = binaryValue(std::string("\x03\x00\x00\x00\x05\x00\x00\x00"
                                                                "\x01\x00\x00\x00\x02\x00\x00\x00"
                                                                "\x00\x00\x20\x41\x01\x00\x00\x00",
                                                                24));
    const RegistryValue storedCpuUsage_ = binaryValue(std::string("\x00\x00\x00\x3f", 4)); // 0.5
};

void expectListedAmongInstalledPrograms() {
    const std::map<std::string, RegistryValue> values = valuesOf(HKEY_LOCAL_MACHINE, kUninstallKey);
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
        return found == values.end() ? RegistryValue{} : found->second;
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
    const RegistryValue size = value("EstimatedSize");
    DWORD sizeKb = 0;
    ASSERT_TRUE(size.present && size.type == REG_DWORD && size.data.size() == sizeof(sizeKb));
    memcpy(&sizeKb, size.data.data(), sizeof(sizeKb));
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
    HWND window =
        waitForProcessWindow(saver.processId(), kSaverClass, kFullScreenTitle, kSaverStartMs);
    ASSERT_NE(window, nullptr) << "no full-screen saver window";

    pumpFor(kFirstFramesMs); // let the objects come into view
    const PixelCounts counts = countPixels(captureScreen(screenClipBox()));
    ASSERT_GT(counts.total, 0u);
    EXPECT_GT(counts.black, counts.total / 2) << "the background is black";
    EXPECT_GT(counts.coloured, 1000u) << "the objects' inner colours show";

    PostMessageA(window, WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    EXPECT_TRUE(saver.waitForExit(kSaverExitMs, exitCode));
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
         [] { return std::string("C:\\Savers\\") + kSaverFileName; }, false},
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
    writeValue(HKEY_LOCAL_MACHINE, kUninstallKey, "Comments", textValue("an earlier version"));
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
        RegDeleteTreeA(HKEY_CURRENT_USER, display_panel_record::keyPath);
        ProcessTree setup(std::string("\"") + kSetupPath + "\"");
        HWND wizard = waitForWizard(kSetupTitle);
        ASSERT_NE(wizard, nullptr) << "no setup window";
        HWND useAsScreenSaver = waitForControl(wizard, "Use Quellmara as my screen saver");
        ASSERT_NE(useAsScreenSaver, nullptr);
        EXPECT_TRUE(isChecked(useAsScreenSaver)) << "checked unless the user says otherwise";
        ASSERT_TRUE(setChecked(useAsScreenSaver, c.useAsScreenSaver));
        pressMainButton(wizard);

        HWND openSettings = waitForControl(wizard, "Open the screen-saver settings");
        ASSERT_NE(openSettings, nullptr) << "no offer to open the settings at the end";
        EXPECT_TRUE(isChecked(openSettings));
        ASSERT_TRUE(setChecked(openSettings, c.openSettings));
        ASSERT_TRUE(pressMainButtonWhenItReads(wizard, "&Finish"));
        ASSERT_TRUE(endsWell(setup, "the setup wizard")); // the panel's process included

        expectSaverInstalled();
        expectListedAmongInstalledPrograms();
        const std::string screenSaver = desktopText(kScreenSaverValue);
        if (c.useAsScreenSaver)
            EXPECT_TRUE(sameText(screenSaver, installedSaverPath())) << screenSaver;
        else
            EXPECT_EQ(screenSaver, kOtherSaver);
        const std::string panelCommand =
            test_record::readText(display_panel_record::keyPath, display_panel_record::openedBy);
        if (c.openSettings)
            EXPECT_NE(panelCommand.find("desk.cpl,,@screensaver"), std::string::npos)
                << "the display panel, at its screen-saver page: " << panelCommand;
        else
            EXPECT_EQ(panelCommand, "") << "opened although unchecked";
        removeAnyInstall();
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, display_panel_record::keyPath);
}

TEST_F(Installer, InteractiveUninstallRemovesTheSettingsOnlyWhenAsked) {
    for (const bool removeSettings : {false, true}) {
        SCOPED_TRACE(removeSettings ? "asked to remove the settings" : "left unchecked");
        storeSettings();
        ASSERT_TRUE(installSilently());
        const std::string uninstaller = uninstallerPath();
        ProcessTree uninstall(
            textOf(readValue(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString")));
        HWND wizard = waitForWizard(kUninstallTitle);
        ASSERT_NE(wizard, nullptr) << "no uninstall window";
        HWND option = waitForControl(wizard, "Also remove my Quellmara settings");
        ASSERT_NE(option, nullptr);
        EXPECT_FALSE(isChecked(option)) << "settings are kept unless the user asks";
        ASSERT_TRUE(setChecked(option, removeSettings));
        pressMainButton(wizard);
        ASSERT_TRUE(pressMainButtonWhenItReads(wizard, "&Close"));
        ASSERT_TRUE(endsWell(uninstall, "the uninstall wizard"));

        expectNothingInstalledLeft(uninstaller);
        if (removeSettings)
            EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, settingsKey));
        else
            expectSettingsKept();
    }
}

} // namespace
