// Where the saver keeps its configuration, and the steps that load, save and seed it: the scene
// record and the processor-usage fraction per user, the maker's contact address per machine.
#pragma once

#include <cstdint>

#include "scene/sphere_scene.h"

// Under HKEY_CURRENT_USER.
constexpr const char* settingsKey = "Software\\Korvanel\\Quellmara\\v1.2";
constexpr const char* paramsValueName = "params";
constexpr const char* cpuUsageValueName = "CPU Power Usage";
// Under HKEY_LOCAL_MACHINE; the address is the key's default value.
constexpr const char* contactKey = "Software\\Korvanel";

// Shown, and written to the machine key, whenever the registry holds no usable address.
constexpr const char* builtInContactAddress = "quellmara@korvanel.example";
// The stored address with its terminating zero: 79 characters at most.
constexpr uint32_t contactAddressCapacity = 80;

// Reads the stored record and fraction over what scene and cpuUsage hold; a missing value, or
// one of any size other than the record's or a float's, leaves them as they are. Creates no key.
void loadStoredSettings(SphereScene& scene, float& cpuUsage);

// Writes the live record and the fraction, both always, both as REG_BINARY.
void saveSettings(const SphereScene& scene, float cpuUsage);

// Reads the contact address from the machine key into a buffer private to this file and gives
// that buffer; when no usable address is stored, takes the built-in one and writes it there.
const char* loadContactAddress();
