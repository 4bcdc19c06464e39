#include "config/settings_store.h"

#include <cstring>

#include "config/registry.h"

namespace {

constexpr uint32_t cpuUsageSize = sizeof(float);
// Fewer bytes than this hold no address: an empty text or a single byte.
constexpr uint32_t minContactBytes = 2;

char contactAddress[contactAddressCapacity]; // zero at process start

void useBuiltInContactAddress() {
    const uint32_t size = static_cast<uint32_t>(std::strlen(builtInContactAddress)) + 1;
    std::memcpy(contactAddress, builtInContactAddress, size);
    writeRegistryValue(HKEY_LOCAL_MACHINE, contactKey, nullptr, contactAddress, size);
}

} // namespace

static_assert(sizeof(float) == 4, "the stored fraction is a 4-byte float");

bool readStoredRecord(SceneSettings& record) {
    SceneSettings stored;
    if (readRegistryValue(HKEY_CURRENT_USER, settingsKey, paramsValueName, &stored,
                          sizeof(stored)) != sizeof(stored))
        return false;
    record = stored;
    return true;
}

bool readStoredCpuUsage(float& cpuUsage) {
    float stored = 0.0f;
    if (readRegistryValue(HKEY_CURRENT_USER, settingsKey, cpuUsageValueName, &stored,
                          cpuUsageSize) != cpuUsageSize)
        return false;
    cpuUsage = stored;
    return true;
}

void saveSettings(const SceneSettings& record, float cpuUsage) {
    writeRegistryValue(HKEY_CURRENT_USER, settingsKey, paramsValueName, &record, sizeof(record));
    writeRegistryValue(HKEY_CURRENT_USER, settingsKey, cpuUsageValueName, &cpuUsage, cpuUsageSize);
}

bool saverPasswordFlagSet() {
    uint32_t flag = 0;
    return readRegistryValue(HKEY_CURRENT_USER, desktopKey, usePasswordValueName, &flag,
                             sizeof(flag)) != 0 &&
           flag != 0;
}

const char* loadContactAddress() {
    char stored[contactAddressCapacity] = {}; // a shorter value without a zero still ends in one
    const uint32_t n =
        readRegistryValue(HKEY_LOCAL_MACHINE, contactKey, nullptr, stored, sizeof stored);
    if (n < minContactBytes) {
        useBuiltInContactAddress();
        return contactAddress;
    }
    // An 80-byte value without a zero byte is cut to 79 characters, never read past its end.
    stored[contactAddressCapacity - 1] = '\0';
    std::memcpy(contactAddress, stored, sizeof stored);
    return contactAddress;
}
