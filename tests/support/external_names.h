// The names by which the system, the user and other programs meet the saver: its windows, its
// dialog, its registry keys and values, and the Wine settings for its file. The tests write them
// here once, apart from the product's own constants, so that a wrong name in the product still
// fails a test.
#pragma once

namespace external {

// The saver file, as the system and Wine's per-program settings name it.
constexpr const char* saverFileName = "quellmara.scr";

// Windows.
constexpr const char* saverClass = "WindowsScreenSaverClass";
constexpr const char* fullScreenTitle = "Screen Saver";
constexpr const char* previewTitle = "Preview";
constexpr const char* dialogClass = "#32770"; // the system's class of dialog boxes
constexpr const char* configTitle = "Quellmara v1.2";
constexpr const char* richEditClass = "RichEdit20A";

// The exit code of a saver ended by a fault that nothing in it caught.
constexpr unsigned long faultExitCode = 3;

// The saver's registry keys and values. The maker's key holds the settings key under
// HKEY_CURRENT_USER, and the contact address as its default value under HKEY_LOCAL_MACHINE.
constexpr const char* makerKey = "Software\\Korvanel";
constexpr const char* settingsKey = "Software\\Korvanel\\Quellmara\\v1.2";
constexpr const char* paramsValue = "params";
constexpr const char* cpuUsageValue = "CPU Power Usage";

// The system's per-user desktop settings.
constexpr const char* desktopKey = "Control Panel\\Desktop";
constexpr const char* usePasswordValue = "ScreenSaveUsePassword";

// Wine's settings for the saver file alone: the Windows version it reports, and the load order
// of the libraries the saver loads.
constexpr const char* wineAppDefaultsKey = "Software\\Wine\\AppDefaults\\quellmara.scr";
constexpr const char* wineVersionValue = "Version";
constexpr const char* wineDllOverridesKey =
    "Software\\Wine\\AppDefaults\\quellmara.scr\\DllOverrides";

} // namespace external
