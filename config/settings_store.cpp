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

void loadStoredSettings(SphereScene& scene, float& cpuUsage) {
    SceneSettings stored;
    if (readRegistryValue(HKEY_CURRENT_USER, settingsKey, paramsValueName, &stored,
                          scene.settingsRecordSize()) == scene.settingsRecordSize())
        scene.applyStoredSettings(stored);

    float storedUsage = 0.0f;
    if (readRegistryValue(HKEY_CURRENT_USER, settingsKey, cpuUsageValueName, &storedUsage,
                          cpuUsageSize) == cpuUsageSize)
        cpuUsage = storedUsage;
}

void saveSettings(const SphereScene& scene, float cpuUsage) {
    writeRegistryValue(HKEY_CURRENT_USER, settingsKey, paramsValueName, &scene.settingsRecord(),
                       scene.settingsRecordSize());
    writeRegistryValue(HKEY_CURRENT_USER, settingsKey, cpuUsageValueName, &cpuUsage, cpuUsageSize);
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
