// Where the saver keeps its configuration, and the steps that load, save and seed it: the scene
// record and the processor-usage fraction per user, the maker's contact address per machine.
#pragma once

#include <cstdint>

#include "scene/scene_settings.h"

// Under HKEY_CURRENT_USER.
constexpr const char* settingsKey = "Software\\Korvanel\\Quellmara\\v1.2";
constexpr const char* paramsValueName = "params";
constexpr const char* cpuUsageValueName = "CPU Power Usage";
// The system's own flag, per user, that a saver password is in force (95/98/Me).
constexpr const char* desktopKey = "Control Panel\\Desktop";
constexpr const char* usePasswordValueName = "ScreenSaveUsePassword";
// Under HKEY_LOCAL_MACHINE; the address is the key's default value.
constexpr const char* contactKey = "Software\\Korvanel";

// Shown, and written to the machine key, whenever the registry holds no usable address.
constexpr const char* builtInContactAddress = "quellmara@korvanel.example";
// The stored address with its terminating zero: 79 characters at most.
constexpr uint32_t contactAddressCapacity = 80;

// The stored record, byte for byte, when a value of exactly the record's size is stored; false,
// with record untouched, otherwise. Its type is not looked at; no key is created.
bool readStoredRecord(SceneSettings& record);
// The stored fraction, when a value of exactly a float's size is stored.
bool readStoredCpuUsage(float& cpuUsage);

// Writes the record and the fraction, both always, both as REG_BINARY.
void saveSettings(const SceneSettings& record, float cpuUsage);

// True when the system's password flag is stored and not 0 (its type is not looked at).
bool saverPasswordFlagSet();

// Reads the contact address from the machine key into a buffer private to this file and gives
// that buffer; when no usable address is stored, takes the built-in one and writes it there.
const char* loadContactAddress();
