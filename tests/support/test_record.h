// A registry key of the current user through which a stand-in library, loaded by the saver in
// another process, tells a test how it was called, and through which the test steers it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace test_record {

inline HKEY openKey(const char* keyPath) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// 0 when the value is missing.
inline uint64_t readNumber(const char* keyPath, const char* name) {
    HKEY key = openKey(keyPath);
    if (key == nullptr)
        return 0;
    uint64_t value = 0;
    DWORD size = sizeof(value);
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS)
        value = 0;
    RegCloseKey(key);
    return value;
}

inline void writeNumber(const char* keyPath, const char* name, uint64_t value) {
    HKEY key = openKey(keyPath);
    if (key == nullptr)
        return;
    RegSetValueExA(key, name, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

// Empty when the value is missing.
inline std::string readText(const char* keyPath, const char* name) {
    HKEY key = openKey(keyPath);
    if (key == nullptr)
        return {};
    char text[256] = {};
    DWORD size = sizeof(text) - 1; // room for the terminator a stored text may lack
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) !=
        ERROR_SUCCESS)
        text[0] = '\0';
    RegCloseKey(key);
    return text;
}

// A null text writes nothing.
inline void writeText(const char* keyPath, const char* name, const char* text) {
    if (text == nullptr)
        return;
    HKEY key = openKey(keyPath);
    if (key == nullptr)
        return;
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>(lstrlenA(text) + 1));
    RegCloseKey(key);
}

} // namespace test_record
