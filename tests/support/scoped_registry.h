// Registry values changed for the length of a test: what was there before, or its absence, is
// put back at the end, and the keys made for the value go again once they are empty.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/raw_registry.h"

class ScopedRegistryValue {
public:
    ScopedRegistryValue(HKEY root, const std::string& path, const char* name);
    ~ScopedRegistryValue();
    ScopedRegistryValue(const ScopedRegistryValue&) = delete;
    ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;

    bool setText(const char* text);
    bool setNumber(DWORD value);
    bool remove();

private:
    HKEY root_;
    std::string path_;
    const char* name_;
    RawValue saved_;
    // The path and those of its parents that did not exist, deepest first.
    std::vector<std::string> missingKeys_;
};

// A Wine load-order rule for one library that the saver file loads ("native" for the one beside
// it, "" for none), for the length of a test.
class ScopedDllOverride {
public:
    ScopedDllOverride(const char* library, const char* order);
    bool set() const { return set_; }

private:
    ScopedRegistryValue value_;
    bool set_;
};
