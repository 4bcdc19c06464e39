// A registry key of the current user through which a stand-in library, loaded by the saver in
// another process, tells a test how it was called, and through which the test steers it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/support/raw_registry.h"

class TestRecord {
public:
    explicit constexpr TestRecord(const char* keyPath) : keyPath_(keyPath) {}

    // 0 when the value is missing.
    uint64_t readNumber(const char* name) const {
        const RawValue value = queryRaw(HKEY_CURRENT_USER, keyPath_, name);
        uint64_t number = 0;
        if (value.present && !value.bytes.empty() && value.bytes.size() <= sizeof number)
            std::memcpy(&number, value.bytes.data(), value.bytes.size());
        return number;
    }

    void writeNumber(const char* name, uint64_t value) const {
        setRaw(HKEY_CURRENT_USER, keyPath_, name, REG_QWORD, bytesOf(&value, sizeof value));
    }

    void increment(const char* name) const { writeNumber(name, readNumber(name) + 1); }

    // Empty when the value is missing.
    std::string readText(const char* name) const {
        const RawValue value = queryRaw(HKEY_CURRENT_USER, keyPath_, name);
        const std::string stored(value.bytes.begin(), value.bytes.end());
        return stored.substr(0, stored.find('\0')); // a stored text may lack its terminator
    }

    // A null text writes nothing.
    void writeText(const char* name, const char* text) const {
        if (text != nullptr)
            setRaw(HKEY_CURRENT_USER, keyPath_, name, REG_SZ, textWithZero(text));
    }

    // Everything written down so far.
    void clear() const { RegDeleteTreeA(HKEY_CURRENT_USER, keyPath_); }

private:
    const char* keyPath_;
};
