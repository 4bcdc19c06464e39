// The registry read and written with the system's own calls, byte for byte: the tests write their
// fixtures and read back what the saver stored through these, never through the saver's code.
// Header-only, so that the stand-in libraries of the fixtures folders use it too.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct RawValue {
    bool present = false;
    DWORD type = REG_NONE;
    Bytes bytes;
};

inline Bytes bytesOf(const void* data, size_t size) {
    const auto* first = static_cast<const uint8_t*>(data);
    return Bytes(first, first + size);
}

// The characters alone, or with the terminating zero a stored text ends with.
inline Bytes textBytes(const std::string& text) { return bytesOf(text.data(), text.size()); }
inline Bytes textWithZero(const std::string& text) {
    return bytesOf(text.c_str(), text.size() + 1);
}

inline bool keyExists(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The value as stored; not present when the key or the value is missing. Makes no key.
inline RawValue queryRaw(HKEY root, const std::string& path, const char* name) {
    RawValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return value;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        value.bytes.resize(size);
        value.present = RegQueryValueExA(key, name, nullptr, &value.type, value.bytes.data(),
                                         &size) == ERROR_SUCCESS;
        value.bytes.resize(size);
    }
    RegCloseKey(key);
    return value;
}

// Stores the bytes with the given type, making the key and its parents as needed.
inline bool setRaw(HKEY root, const std::string& path, const char* name, DWORD type,
                   const Bytes& bytes) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool stored = RegSetValueExA(key, name, 0, type, bytes.data(),
                                       static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
    RegCloseKey(key);
    return stored;
}

// True once the value is gone, whether it was there or not; makes no key.
inline bool deleteRaw(HKEY root, const std::string& path, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return !keyExists(root, path);
    const LONG result = RegDeleteValueA(key, name);
    RegCloseKey(key);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

// Puts a value back as queryRaw found it: one that was not present is deleted.
inline bool restoreRaw(HKEY root, const std::string& path, const char* name,
                       const RawValue& value) {
    if (!value.present)
        return deleteRaw(root, path, name);
    return setRaw(root, path, name, value.type, value.bytes);
}

// Deletes the key when it holds neither a value nor a key.
inline void deleteKeyIfEmpty(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    DWORD subKeys = 0, values = 0;
    const bool empty =
        RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
        subKeys == 0 && values == 0;
    RegCloseKey(key);
    if (empty)
        RegDeleteKeyA(root, path.c_str());
}
