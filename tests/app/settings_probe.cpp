// A program built on the saver's own application object: prints, from main, the settings that
// static construction left in it, so a test sees what the saver has before any window exists.
#include <cstdio>
#include <cstring>

#include "app/saver_app.h"

int main() {
    const SaverApp& app = theSaverApp();
    const auto* record = reinterpret_cast<const unsigned char*>(&app.scene.settingsRecord());
    for (unsigned i = 0; i < SphereScene::settingsRecordSize(); ++i)
        std::printf("%02X", record[i]);
    const float usage = app.cpuUsage();
    unsigned char usageBytes[sizeof usage];
    std::memcpy(usageBytes, &usage, sizeof usage);
    std::printf(" ");
    for (unsigned char b : usageBytes)
        std::printf("%02X", b);
    std::printf(" %d\n", app.scene.rebuildPending() ? 1 : 0);
    return 0;
}
