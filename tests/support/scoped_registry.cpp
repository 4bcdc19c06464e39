/*
 * Saves a registry value on construction and restores it on destruction, so a test may change or
 * remove it freely in between.
 */
#include "tests/support/scoped_registry.h"

#include "tests/support/external_names.h"

namespace {

std::string parentOf(const std::string& path) {
    const size_t last = path.find_last_of('\\');
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

} // namespace

ScopedRegistryValue::ScopedRegistryValue(HKEY root, const std::string& path, const char* name)
    : root_(root), path_(path), name_(name), saved_(queryRaw(root, path, name)) {
    // Climbs from the path to the first key that exists: for "A\B\C" with only "A" present it
    // stores "A\B\C", then "A\B".
    for (std::string key = path; !key.empty() && !keyExists(root, key); key = parentOf(key))
        missingKeys_.push_back(key);
}

ScopedRegistryValue::~ScopedRegistryValue() {
    restoreRaw(root_, path_, name_, saved_);
    // Runs deepest first, since a parent can only be empty once its child key has gone.
    for (const std::string& key : missingKeys_)
        deleteKeyIfEmpty(root_, key);
}

bool ScopedRegistryValue::setText(const char* text) {
    return setRaw(root_, path_, name_, REG_SZ, textWithZero(text));
}

bool ScopedRegistryValue::setNumber(DWORD value) {
    return setRaw(root_, path_, name_, REG_DWORD, bytesOf(&value, sizeof value));
}

bool ScopedRegistryValue::remove() { return deleteRaw(root_, path_, name_); }

// value_ is initialised before set_, as the class declares them, so it is ready when setText is
// called.
ScopedDllOverride::ScopedDllOverride(const char* library, const char* order)
    : value_(HKEY_CURRENT_USER, external::wineDllOverridesKey, library),
      set_(value_.setText(order)) {}
