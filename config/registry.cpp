/*
 * Each call opens the key, moves one value and closes the key again, so no handle outlives a call.
 */
#include "config/registry.h"

uint32_t readRegistryValue(HKEY root, const char* subKey, const char* valueName, void* buffer,
                           uint32_t capacity) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0; // any type is taken as its raw bytes
    // Goes in as the buffer's capacity and comes back as the value's length; a larger value fails
    // with ERROR_MORE_DATA and so reads as 0.
    DWORD size = capacity;
    const LONG result =
        RegQueryValueExA(key, valueName, nullptr, &type, static_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? size : 0;
}

void writeRegistryValue(HKEY root, const char* subKey, const char* valueName, const void* data,
                        uint32_t size) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, valueName, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}
